#pragma once

#include <csignal>
#include <functional>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a thread of a child process, cancels that thread once
// `waitUntilInside` returns (the body is then blocked inside the code under
// test), and tells whether the thread unwound to its end. A catch site that
// swallows the cancellation's unwind aborts the child instead.
inline bool unwindsWhenCancelled(const std::function<void()>& body, const std::function<void()>& waitUntilInside)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        pthread_t thread;
        auto run = [](void* argument) -> void* {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        };
        if (pthread_create(&thread, nullptr, run, const_cast<std::function<void()>*>(&body)) != 0)
            _exit(3);
        waitUntilInside();
        pthread_cancel(thread);
        void* result = nullptr;
        pthread_join(thread, &result);
        _exit(result == PTHREAD_CANCELED ? 0 : 2);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
