#pragma once

#include <csignal>
#include <sys/resource.h>

// While alive, no file of the process may grow beyond the given size: writes
// past it fail as on a full disk (the signal the system sends then is
// ignored). Restores the earlier limit when destroyed.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        m_PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Previous);
        struct rlimit limit = m_Previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Previous);
        std::signal(SIGXFSZ, m_PreviousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    struct rlimit m_Previous;
    void (*m_PreviousHandler)(int);
};
