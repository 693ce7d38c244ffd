#pragma once

#include <cxxabi.h>
#include <exception>

#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

inline QString failedText(const char* name)
{
    return QStringLiteral("Failed to %1 failed.").arg(QLatin1String(name));
}

// Runs an operation's body and logs every exception that leaves it at
// critical level ("Failed to <name> failed." and what it was) before passing
// the same exception on. A cancelled thread's unwind is logged and passed on.
template <class TBody>
auto runWithFailureLog(const char* name, TBody&& body) -> decltype(body())
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        KL_DEBUG << "forced unwind";
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << failedText(name);
        KL_CRITICAL << exception->what();
        throw;
    } catch (std::exception& exception) {
        KL_CRITICAL << failedText(name);
        KL_CRITICAL << exception.what();
        throw;
    } catch (int value) {
        KL_CRITICAL << failedText(name);
        KL_CRITICAL << "catched int:" << value;
        throw;
    } catch (...) {
        KL_CRITICAL << failedText(name) << "! Unkown exception.";
        throw;
    }
}
