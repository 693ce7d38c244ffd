#include "app/linux/CDataBasePrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QString listed(const QStringList& list)
{
    QStringList items;
    for (const QString& item : list)
        items << quoted(item);
    return QStringLiteral("(%1)").arg(items.join(QStringLiteral(", ")));
}

QString withoutLastCharacter(const QString& path)
{
    return path.isEmpty() ? path : path.left(path.size() - 1);
}
} // namespace

CDataBasePrivate::CDataBasePrivate()
{
    initialize();
}

CDataBasePrivate::CDataBasePrivate(CDataBase* owner)
    : m_Owner(owner)
{
    initialize();
}

CDataBasePrivate::~CDataBasePrivate() = default;

void CDataBasePrivate::initialize()
{
    CGlobalData* data = CGlobalData::instance();
    const QString binFolder = data->getDatabaseBinPath(true);
    const QString dataFolder = data->getDatabaseDataPath(true);
    const QString applicationFolder = data->getApplicationPath();

    m_MysqlProgram = binFolder + CGlobalData::getDatabaseServerProgram(false);
    m_MysqlSafeProgram = binFolder + CGlobalData::getDatabaseServerProgram(true);
    m_MysqlWorkingDir = applicationFolder + QStringLiteral("mysql/");

    m_MysqlParams << QStringLiteral("--defaults-file=%1").arg(data->getDatabaseOptionFilePath(true))
                  << QStringLiteral("--mysqld=%1").arg(CGlobalData::getDatabaseServerProgram(false));
    // With the port, the option file binds the server to this machine alone.
    if (CIniFileSettings::instance()->getStartDBWithPort())
        m_MysqlParams << QStringLiteral("--port=%1").arg(CGlobalData::getDatabasePort());
    else
        m_MysqlParams << QStringLiteral("--skip-networking");
    m_MysqlParams << QStringLiteral("--log-error=%1").arg(CGlobalData::getDatabaseErrorLogFileName())
                  << QStringLiteral("--ledir=%1").arg(withoutLastCharacter(binFolder))
                  << QStringLiteral("--datadir=%1").arg(withoutLastCharacter(dataFolder))
                  << QStringLiteral("--basedir=%1mysql").arg(applicationFolder);

    m_MysqlAdminProgram = binFolder + CGlobalData::getDatabaseAdminProgram();
    m_MysqlAdminWorkingDir = binFolder;
    m_MysqlAdminParams << QStringLiteral("-u") << CGlobalData::getDatabaseUser() << QStringLiteral("-S")
                       << dataFolder + CGlobalData::getDatabaseSocketFileName() << QStringLiteral("shutdown");

    // The library beside the program first; otherwise the client library of
    // the installed server (Connector/C), beside the program or on the system.
    m_ClientLibraries << qMakePair(data->getDatabaseClientLibrary(true), 16)
                      << qMakePair(applicationFolder + QStringLiteral("libmariadb"), 3)
                      << qMakePair(QStringLiteral("mariadb"), 3);

    KL_DEBUG << "m_MysqlProgram:" << quoted(m_MysqlProgram);
    KL_DEBUG << "m_MysqlWorkingDir:" << quoted(m_MysqlWorkingDir);
    KL_DEBUG << "m_MysqlParams:" << listed(m_MysqlParams);
    KL_DEBUG << "m_MysqlAdminProgram:" << quoted(m_MysqlAdminProgram);
    KL_DEBUG << "m_MysqlAdminWorkingDir:" << quoted(m_MysqlAdminWorkingDir);
    KL_DEBUG << "m_MysqlAdminParams:" << listed(m_MysqlAdminParams);
}

bool CDataBasePrivate::isStartScriptRunning() const
{
    QString dataFolderArgument;
    for (const QString& argument : m_MysqlParams)
        if (argument.startsWith(QLatin1String("--datadir=")))
            dataFolderArgument = argument;
    const QByteArray script = QFile::encodeName(m_MysqlSafeProgram);
    const QByteArray dataFolder = QFile::encodeName(dataFolderArgument);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // An ended process waiting to be reaped has an empty command line.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        if (arguments.contains(script) && arguments.contains(dataFolder)) {
            KL_DEBUG << "start script still running:" << entry;
            return true;
        }
    }
    return false;
}

QString CDataBasePrivate::writeAdminPasswordFile() const
{
    const QString password = CGlobalData::getDatabasePassword();
    if (password.isEmpty())
        return QString();
    const QString path = CGlobalData::instance()->getDatabasePath(true) + QStringLiteral("admin.cnf");
    QFile file(path);
    QFile::remove(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    file.write(QStringLiteral("[client]\npassword=\"%1\"\n").arg(escaped).toUtf8());
    file.close();
    return path;
}
