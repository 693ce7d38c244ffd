// Prepares the template data folder that every database test copies: a fresh
// data folder with the kl2 schema, made once per test run (the CTest fixture
// "kl_database"). Argument: the folder that receives the template in "data/".
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include "CTestDatabaseServer.h"
#include "dbapi/CDBSchema.h"

namespace
{
bool copyTree(const QString& source, const QString& target)
{
    QDir sourceDir(source);
    if (!QDir().mkpath(target))
        return false;
    const QFileInfoList entries =
        sourceDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.filePath(), to))
                return false;
        } else if (!QFile::copy(entry.filePath(), to)) {
            return false;
        }
    }
    return true;
}

int fail(const QString& text)
{
    QTextStream(stderr) << "klMakeDatabaseTemplate: " << text << "\n";
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: klMakeDatabaseTemplate <folder>"));
    const QString target = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();

    CTestDatabaseServer server;
    if (!server.isValid())
        return fail(QStringLiteral("no temporary folder"));
    server.writeDefaultsFile();
    if (!server.installDataFolder())
        return fail(QStringLiteral("mysql_install_db failed: ") + server.lastError());
    if (!server.start())
        return fail(QStringLiteral("server did not start: ") + server.lastError());
    const QString schema = CDBSchema::schemaText();
    if (schema.isEmpty() || !server.runSql(schema)) {
        const QString error = server.lastError();
        server.stop();
        return fail(QStringLiteral("schema did not load: ") + error);
    }
    if (!server.stop())
        return fail(QStringLiteral("server did not stop: ") + server.lastError());

    QDir(target).removeRecursively();
    if (!copyTree(server.dataPath(), target + QStringLiteral("/data")))
        return fail(QStringLiteral("cannot copy the data folder to ") + target);
    QTextStream(stdout) << "database template ready in " << target << "/data\n";
    return 0;
}
