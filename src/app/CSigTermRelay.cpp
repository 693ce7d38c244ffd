#include "app/CSigTermRelay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "threading/logging/createLogStream.h"

int CSigTermRelay::s_Pipe[2] = {-1, -1};

namespace
{
std::atomic<bool> s_Relaying(false);
// Lock-free, so that the handler may set it.
std::atomic<bool> s_QuitRequested(false);
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGTERM flag must be safe in a signal handler");
} // namespace

bool CSigTermRelay::install()
{
    if (s_Pipe[0] < 0) {
        if (::pipe2(s_Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
    }
    struct sigaction action = {};
    action.sa_handler = &CSigTermRelay::handleSigTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

bool CSigTermRelay::enable()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || s_Pipe[0] < 0)
        return false;
    new CSigTermRelay(application);
    s_Relaying.store(true);
    return true;
}

CSigTermRelay::CSigTermRelay(QObject* parent)
    : QObject(parent)
{
    m_Notifier = new QSocketNotifier(s_Pipe[0], QSocketNotifier::Read, this);
    connect(m_Notifier, &QSocketNotifier::activated, this, &CSigTermRelay::onSignal);
}

void CSigTermRelay::handleSigTerm(int signalNumber)
{
    if (signalNumber != SIGTERM)
        return;
    s_QuitRequested.store(true);
    if (!s_Relaying.load()) {
        ::_exit(1);
    }
    const char byte = 1;
    if (::write(s_Pipe[1], &byte, 1) != 1)
        ::_exit(1);
}

bool CSigTermRelay::isQuitRequested()
{
    return s_QuitRequested.load();
}

void CSigTermRelay::onSignal()
{
    char buffer[16];
    while (::read(s_Pipe[0], buffer, sizeof(buffer)) > 0) {
    }
    KL_DEBUG << "SIGTERM received";
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !QMetaObject::invokeMethod(application, "quit", Qt::QueuedConnection))
        ::_exit(1);
}
