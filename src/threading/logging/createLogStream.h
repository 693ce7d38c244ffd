#pragma once

#include <QDebug>

#include "threading/logging/CLogLevelGate.h"

// Log levels as passed to createLogStream: Qt's message types.
enum TLogStreamLevel
{
    eLogDebug = 0,
    eLogWarning = 1,
    eLogCritical = 2,
    eLogFatal = 3
};

// Returns a debug stream of the given level whose text already starts with
// "[ <thread id> : <thread name> ] [ <file> : <line> : <function> ]".
// Items are written as they stand (no quoting), each followed by a blank.
QDebug createLogStream(const char* sourcePath, const char* functionName, unsigned int line, int level);

// Writes one fatal message at once; the process ends afterwards.
[[noreturn]] void logFatalMessage(const char* sourcePath, const char* functionName, int line, const char* message);

// The prefix alone, for callers that must build a line without a stream.
QString logLinePrefix(const char* sourcePath, const char* functionName, unsigned int line);

// A line below the installed log writer's level is never built: the gate is
// one atomic read, so debug lines cost nearly nothing when filtered out. The
// gate is a loop of at most one turn rather than an if/else, so that a log
// line as the only statement of an unbraced if leaves no else to dangle.
#define KL_LOG_AT(level)                                                                  \
    for (bool klLogLineOpen = CLogLevelGate::isEnabled(level); klLogLineOpen;             \
         klLogLineOpen = false)                                                           \
        createLogStream(__FILE__, __func__, __LINE__, level)

#define KL_DEBUG KL_LOG_AT(eLogDebug)
#define KL_WARNING KL_LOG_AT(eLogWarning)
#define KL_CRITICAL KL_LOG_AT(eLogCritical)
#define KL_FATAL_MSG(msg) logFatalMessage(__FILE__, __func__, __LINE__, msg)
