#pragma once

#include <QDebug>
#include <QStringList>
#include <ostream>

// The return addresses of the capturing thread, innermost first. Capturing
// resolves no symbols; that happens only when the stack is rendered.
class CCallStack
{
public:
    static constexpr int kMaxFrames = 63;

    CCallStack();

    int getCount() const { return m_Count; }
    void* getFrame(int index) const { return m_Frames[index]; }

    QStringList toStringList() const;
    QString toString() const;

private:
    void* m_Frames[kMaxFrames];
    int m_Count;
};

std::ostream& operator<<(std::ostream& stream, const CCallStack& callStack);
QDebug operator<<(QDebug stream, const CCallStack& callStack);
