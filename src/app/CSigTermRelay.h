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
    // Whether a SIGTERM has come since the process started. A quit queued
    // before the event loop runs is lost, so the start-up asks this between
    // its steps, and the process entry before it enters the loop.
    static bool isQuitRequested();

private:
    explicit CSigTermRelay(QObject* parent);

    void onSignal();

    QSocketNotifier* m_Notifier = nullptr;
    static int s_Pipe[2];
};
