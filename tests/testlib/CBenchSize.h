#pragma once

#include <QtGlobal>

// The sizes a benchmark works on. Its full sizes give the figures (CTest runs
// them under the label benchmark); the default test run only checks that the
// benchmark works, on short sizes, so that no machine fails it on time.
// A size set in the environment always wins.
class CBenchSize
{
public:
    CBenchSize() = delete;

    // Set by CTest for the default run's short form.
    static constexpr const char* kShortVariable = "KL_BENCH_SHORT";

    static bool isShort();
    // The positive whole number in variable, otherwise full, or brief in the
    // short form.
    static qint64 get(const char* variable, qint64 full, qint64 brief);
    // Without a variable of its own.
    static qint64 pick(qint64 full, qint64 brief) { return isShort() ? brief : full; }
};
