#pragma once

#include <QVector>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Uses up every file descriptor the process may open while alive, so that the
// next opendir or open fails with EMFILE: a failure that root cannot be kept
// from by permissions. Nothing else may run in the process meanwhile.
class CDescriptorExhaustion
{
public:
    CDescriptorExhaustion()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_Previous);
        struct rlimit lowered = m_Previous;
        lowered.rlim_cur = 256;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (;;) {
            const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                break;
            m_Descriptors.append(descriptor);
        }
    }
    ~CDescriptorExhaustion()
    {
        for (const int descriptor : qAsConst(m_Descriptors))
            ::close(descriptor);
        ::setrlimit(RLIMIT_NOFILE, &m_Previous);
    }
    CDescriptorExhaustion(const CDescriptorExhaustion&) = delete;
    CDescriptorExhaustion& operator=(const CDescriptorExhaustion&) = delete;

    bool isActive() const { return !m_Descriptors.isEmpty(); }

private:
    struct rlimit m_Previous;
    QVector<int> m_Descriptors;
};
