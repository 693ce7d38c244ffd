#include "app/linux/CDataBasePrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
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

    m_DataFolder = withoutLastCharacter(dataFolder);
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

QList<QPair<qint64, QStringList>> CDataBasePrivate::commandLines()
{
    QList<QPair<qint64, QStringList>> result;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> parts = commandLine.readAll().split('\0');
        if (!parts.isEmpty() && parts.last().isEmpty())
            parts.removeLast();
        // An ended process waiting to be reaped has an empty command line.
        if (parts.isEmpty())
            continue;
        QStringList arguments;
        for (const QByteArray& part : parts)
            arguments << QFile::decodeName(part);
        result << qMakePair(pid, arguments);
    }
    return result;
}

QString CDataBasePrivate::dataFolderOfOptionText(const QString& text)
{
    static const QStringList serverGroups = {QStringLiteral("mysqld"), QStringLiteral("server"),
                                             QStringLiteral("mariadb"), QStringLiteral("mariadbd")};
    QString group;
    QString folder;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            group = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().toLower();
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || !serverGroups.contains(group))
            continue;
        QString key = line.left(equals).trimmed().toLower();
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (key != QLatin1String("datadir"))
            continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
            value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        // The last setting counts, as for the server.
        folder = value;
    }
    return folder;
}

QString CDataBasePrivate::dataFolderOf(const QStringList& arguments)
{
    QString folder;
    QString optionFile;
    QString extraOptionFile;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--datadir=")))
            folder = argument.mid(int(qstrlen("--datadir=")));
        else if (argument.startsWith(QLatin1String("--defaults-file=")))
            optionFile = argument.mid(int(qstrlen("--defaults-file=")));
        else if (argument.startsWith(QLatin1String("--defaults-extra-file=")))
            extraOptionFile = argument.mid(int(qstrlen("--defaults-extra-file=")));
    }
    if (!folder.isEmpty())
        return folder;
    for (const QString& path : {extraOptionFile, optionFile}) {
        if (path.isEmpty())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString named = dataFolderOfOptionText(QString::fromLocal8Bit(file.readAll()));
        if (!named.isEmpty())
            return named;
    }
    return QString();
}

bool CDataBasePrivate::isThisDataFolder(const QString& folder) const
{
    if (folder.isEmpty() || m_DataFolder.isEmpty())
        return false;
    if (QDir::cleanPath(folder) == QDir::cleanPath(m_DataFolder))
        return true;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(m_DataFolder).canonicalFilePath();
}

QList<qint64> CDataBasePrivate::startScriptProcesses() const
{
    QList<qint64> pids;
    for (const auto& process : commandLines()) {
        if (process.second.contains(m_MysqlSafeProgram) && isThisDataFolder(dataFolderOf(process.second)))
            pids << process.first;
    }
    return pids;
}

bool CDataBasePrivate::isStartScriptRunning() const
{
    const QList<qint64> pids = startScriptProcesses();
    for (qint64 pid : pids)
        KL_DEBUG << "start script still running:" << pid;
    return !pids.isEmpty();
}

QList<qint64> CDataBasePrivate::serverProcesses() const
{
    QList<qint64> pids;
    for (const auto& process : commandLines()) {
        const QStringList& arguments = process.second;
        if (!arguments.contains(m_MysqlProgram) || arguments.contains(m_MysqlSafeProgram))
            continue;
        if (isThisDataFolder(dataFolderOf(arguments)))
            pids << process.first;
    }
    return pids;
}

bool CDataBasePrivate::isServerProcess(qint64 pid) const
{
    return pid > 0 && serverProcesses().contains(pid);
}

QString CDataBasePrivate::adminPasswordFilePath()
{
    return CGlobalData::instance()->getDatabasePath(true) + QStringLiteral("admin.cnf");
}

QString CDataBasePrivate::writeAdminPasswordFile() const
{
    const QString password = CGlobalData::getDatabasePassword();
    if (password.isEmpty())
        return QString();
    const QString path = adminPasswordFilePath();
    QString escaped = password;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    QString errorText;
    if (!CPrivateFiles::writeFile(path, QStringLiteral("[client]\npassword=\"%1\"\n").arg(escaped).toUtf8(),
                                  &errorText)) {
        KL_CRITICAL << "failed to write" << quoted(path) << errorText;
        return QString();
    }
    return path;
}
