#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs an independent tool of the machine (openssl, python3) with an argument
// vector, feeding it bytes on standard input and keeping its output apart
// from its errors, so that known answers never come from the code under test.
class CToolProcess
{
public:
    struct TResult
    {
        bool ok = false; // started, finished in time, exit code 0
        int exitCode = -1;
        QByteArray output;
        QByteArray errors;
    };

    static TResult run(const QString& program, const QStringList& arguments, const QByteArray& input = QByteArray(),
                       int timeoutMs = 120000);
    static TResult openssl(const QStringList& arguments, const QByteArray& input = QByteArray());
    // The system's python3 (the Debian package the tests depend on) before any
    // wrapper earlier in PATH, whose start-up can cost a second per call.
    static QString pythonProgram();
    static TResult pythonCode(const QString& code, const QStringList& arguments, const QByteArray& input = QByteArray());
    // A script from the source tree's test folders, relative to tests/.
    static TResult python(const QString& script, const QStringList& arguments, const QByteArray& input = QByteArray());
    static QString testSourcePath(const QString& relativePath);
};
