#pragma once

#include <cxxabi.h>
#include <exception>

#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

// Runs an operation that must not let an exception out: whatever it throws is
// logged at critical level as "Failed to " + the operation's words + what it
// was, deleted when it is the system's own, and the failure value is returned.
// A cancelled thread's unwind is logged and passed on.
template <class TResult, class TBody>
TResult runLoggingFailure(const char* operation, TResult failed, TBody&& body)
{
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        KL_DEBUG << "forced unwind";
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to " << operation << exception->what();
        delete exception;
    } catch (std::exception& exception) {
        KL_CRITICAL << "Failed to " << operation << exception.what();
    } catch (int value) {
        KL_CRITICAL << "Failed to " << operation << "catched int:" << value;
    } catch (...) {
        KL_CRITICAL << "Failed to " << operation << "! Unkown exception.";
    }
    return failed;
}
