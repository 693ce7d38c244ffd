#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM into a queued quit of the application. The handler only
// writes one byte to a pipe; the main thread, woken by a notifier on the
// pipe's other end, queues the quit.
class CSigTermRelay : public QObject
{
    Q_OBJECT

public:
    // Installs the handler; until enable() is called (there is no application
    // object yet) a SIGTERM ends the process at once with exit code 1.
    static bool install();
    // Starts relaying to the application's event loop.
    static bool enable();
    static void handleSigTerm(int signalNumber);

private:
    explicit CSigTermRelay(QObject* parent);

    void onSignal();

    QSocketNotifier* m_Notifier = nullptr;
    static int s_Pipe[2];
};
