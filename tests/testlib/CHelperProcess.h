#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a small helper executable and collects how it ended, for behaviour
// that ends the process (fatal messages, the terminate handler).
class CHelperProcess
{
public:
    struct TResult
    {
        bool started = false;
        bool finished = false;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        int exitCode = -1;
        QString output; // standard output and error, merged
    };

    // The death-test helper of the test tree, with the given mode and arguments.
    static TResult runDeathHelper(const QStringList& arguments, int timeoutMs = 30000);
    static TResult run(const QString& program, const QStringList& arguments, int timeoutMs = 30000);
};
