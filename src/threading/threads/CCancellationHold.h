#pragma once

#include <pthread.h>

// Holds off a cancellation of the current thread while it waits for threads
// of its own: a cancellation inside a condition wait would leave the wait's
// own lock taken, and every thread waited for would then hang on it. A
// cancellation that came meanwhile takes effect at the next cancellation
// point after the hold (pthread_testcancel where there is none).
class CCancellationHold
{
public:
    CCancellationHold() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_OldState); }
    ~CCancellationHold() { pthread_setcancelstate(m_OldState, nullptr); }
    CCancellationHold(const CCancellationHold&) = delete;
    CCancellationHold& operator=(const CCancellationHold&) = delete;

private:
    int m_OldState = PTHREAD_CANCEL_ENABLE;
};
