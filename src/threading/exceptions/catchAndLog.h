#pragma once

#include <cxxabi.h>
#include <exception>

#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

// Runs an operation that must not let an exception out and answers whether it
// returned normally. Whatever it throws is logged at critical level as
// "Failed to <operation>" followed by a line with what it was (the system's
// own exception is deleted); a cancelled thread's unwind is logged and passed on.
template <class TBody>
bool catchAndLog(const char* operation, TBody&& body)
{
    try {
        body();
        return true;
    } catch (abi::__forced_unwind&) {
        KL_DEBUG << "forced unwind";
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to " << operation;
        KL_CRITICAL << exception->what();
        delete exception;
    } catch (std::exception& exception) {
        KL_CRITICAL << "Failed to " << operation;
        KL_CRITICAL << exception.what();
    } catch (int value) {
        KL_CRITICAL << "Failed to " << operation;
        KL_CRITICAL << "catched int:" << value;
    } catch (...) {
        KL_CRITICAL << "Failed to " << operation << "Unkown exception.";
    }
    return false;
}
