// Makes the database data template "mysql/data_template.zip" of the program
// folder from the one schema file: a fresh server data folder prepared by the
// server's installer with root at localhost alone (empty password, normal
// authentication) and the schema kl2, zipped with its entries relative to the
// data folder. Run by the build; argument: the archive to write.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <unistd.h>

#include "IniFile/CZipper.h"
#include "dbapi/CDBSchema.h"

namespace
{
int fail(const QString& text)
{
    QTextStream(stderr) << "klDataTemplate: " << text << "\n";
    return 1;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: klDataTemplate <archive>"));
    const QString archive = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

    // Short: the installer's bootstrap server opens a socket beside the data.
    QTemporaryDir work(QStringLiteral("/tmp/kltpl-XXXXXX"));
    if (!work.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString base = work.path() + QLatin1Char('/');
    const QString dataFolder = base + QStringLiteral("data");
    QStringList options{QStringLiteral("[mysqld]"), QStringLiteral("datadir=%1").arg(dataFolder),
                        QStringLiteral("socket=%1s.sock").arg(base), QStringLiteral("tmpdir=%1tmp").arg(base),
                        QStringLiteral("skip-networking"),
                        QStringLiteral("innodb_log_file_size=8M"), QStringLiteral("innodb_buffer_pool_size=16M")};
    if (::geteuid() == 0)
        options << QStringLiteral("user=root");
    // Its own temporary folder: the bootstrap server deletes every temporary
    // table file in it, and other servers may be using the shared one.
    QDir().mkpath(base + QStringLiteral("tmp"));
    const QString optionFile = base + QStringLiteral("my.cnf");
    const QString sqlFile = base + QStringLiteral("schema.sql");
    const QString schema = CDBSchema::schemaText();
    if (schema.isEmpty())
        return fail(QStringLiteral("no schema"));
    // Only the socket's own login: no account for other hosts.
    const QString accounts = QStringLiteral("\nDELETE FROM mysql.global_priv WHERE User = 'root' AND Host <> 'localhost';\n");
    if (!writeFile(optionFile, (options.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) ||
        !writeFile(sqlFile, (schema + accounts).toUtf8()))
        return fail(QStringLiteral("cannot write into ") + base);

    QProcess installer;
    installer.setProcessChannelMode(QProcess::MergedChannels);
    installer.start(QStringLiteral("mysql_install_db"),
                    {QStringLiteral("--defaults-file=%1").arg(optionFile),
                     QStringLiteral("--auth-root-authentication-method=normal"), QStringLiteral("--skip-test-db"),
                     QStringLiteral("--extra-file=%1").arg(sqlFile)});
    if (!installer.waitForFinished(300000) || installer.exitStatus() != QProcess::NormalExit ||
        installer.exitCode() != 0)
        return fail(QStringLiteral("mysql_install_db failed: ") + QString::fromLocal8Bit(installer.readAll()));
    if (!QFileInfo(dataFolder + QStringLiteral("/kl2")).isDir())
        return fail(QStringLiteral("the schema was not created"));

    QDir().mkpath(QFileInfo(archive).path());
    const QString partial = archive + QStringLiteral(".part");
    QFile::remove(partial);
    CZipper zipper;
    if (!zipper.zip(dataFolder, partial, false))
        return fail(QStringLiteral("cannot zip the data folder"));
    QFile::remove(archive);
    if (!QFile::rename(partial, archive))
        return fail(QStringLiteral("cannot write ") + archive);
    QTextStream(stdout) << "database data template written to " << archive << "\n";
    return 0;
}
