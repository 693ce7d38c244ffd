#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the test database servers, the test installations and the starts of
// the real program share: processes by pid, the database client programs run
// as root on a server's socket, and the program folder of the build.
class CTestServerTools
{
public:
    // Where the build put the program and what it reads beside it, ending with "/".
    static QString buildProgramFolder();

    // A zombie nobody reaps has ended all the same.
    static bool isAlive(qint64 pid);
    // The arguments of a running process, empty when it has ended.
    static QList<QByteArray> argumentsOf(qint64 pid);
    // The processes alive whose command line contains the text.
    static QList<qint64> processesNaming(const QByteArray& text);

    // Runs a program with the input on its standard input; the merged output
    // is handed back, a failure described in error.
    static bool runTool(const QString& program, const QStringList& arguments, QString* output, int timeoutMs,
                        const QByteArray& input = QByteArray(), QString* error = nullptr);
    // Runs statements through the mysql client, in the database when one is named.
    static bool runSql(const QString& socket, const QString& sql, QString* output = nullptr, QString* error = nullptr,
                       const QString& database = QString());
    static bool ping(const QString& socket);
    // Returns once the server has ended.
    static bool shutDown(const QString& socket, int timeoutMs = 60000, QString* error = nullptr);
};
