#pragma once

// A countdown of attempts that is tested like a bool after a failed attempt:
// each test takes one attempt away and is true while attempts remain. With 2,
// the first failure leads to one more attempt and the second ends the loop.
class CRetryCounter
{
public:
    explicit CRetryCounter(int attempts)
        : m_Remaining(attempts)
    {
    }
    virtual ~CRetryCounter() = default;

    explicit operator bool() { return --m_Remaining > 0; }

private:
    int m_Remaining;
};
