#pragma once

// The caller evaluates the condition and calls these only when it is false,
// passing the condition's source text, its own source path and line.

// Logs "ASSERT: "<cond>" in file <path>, line <line>" as critical and returns.
void criticalAssert(const char* condition, const char* sourcePath, int line);
// As criticalAssert, naming the value the caller will return.
void criticalAssertReturn(const char* condition, const char* sourcePath, int line, const char* returnText);
// Logs the assertion as fatal; the process ends.
[[noreturn]] void fatalAssert(const char* condition, const char* sourcePath, int line);
// Throws a new CException (by pointer) that carries the assertion text and the call stack.
[[noreturn]] void klThrowAssert(const char* condition, const char* sourcePath, int line);
[[noreturn]] void klThrowAssertMsg(const char* condition, const char* sourcePath, int line, const char* message);

#define KL_CRITICAL_ASSERT(cond)                                                           \
    do {                                                                                    \
        if (!(cond))                                                                        \
            criticalAssert(#cond, __FILE__, __LINE__);                                      \
    } while (false)

#define KL_THROW_ASSERT(cond)                                                              \
    do {                                                                                    \
        if (!(cond))                                                                        \
            klThrowAssert(#cond, __FILE__, __LINE__);                                       \
    } while (false)

#define KL_THROW_ASSERT_MSG(cond, msg)                                                     \
    do {                                                                                    \
        if (!(cond))                                                                        \
            klThrowAssertMsg(#cond, __FILE__, __LINE__, msg);                               \
    } while (false)
