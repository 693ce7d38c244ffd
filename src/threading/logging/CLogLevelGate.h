#pragma once

#include <QAtomicInt>

// The level of the installed log writer, readable without its lock, so that a
// line that would be dropped is never formatted. Without a log writer every
// line passes on to Qt's default output.
class CLogLevelGate
{
public:
    // level: 0 debug, 1 warning, 2 critical, 3 fatal (a line's level)
    static bool isEnabled(int level)
    {
        // Writer level 4 writes every line, 0 none; a line of level L needs
        // writer level > 3 - L.
        return s_WriterLevel.loadRelaxed() > 3 - level;
    }
    // writerLevel: 0 None .. 4 Debug; out-of-range values behave as the writer does.
    static void setWriterLevel(int writerLevel) { s_WriterLevel.storeRelaxed(writerLevel); }
    static void reset() { s_WriterLevel.storeRelaxed(kAllLevels); }

private:
    static constexpr int kAllLevels = 4;
    static QAtomicInt s_WriterLevel;
};
