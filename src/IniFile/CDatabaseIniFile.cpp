#include "IniFile/CDatabaseIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTextCodec>
#include <pwd.h>
#include <unistd.h>

#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
#include "KLDeployment.h"
#include "threading/logging/createLogStream.h"

namespace
{
const QString kGroup = QStringLiteral("mysqld/");

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The server's installation: the copy beside the program when there is one,
// else the one installed on the system.
QString serverBaseFolder(const QString& applicationPath)
{
    const QString bundled = applicationPath + QStringLiteral("mysql");
    if (QFileInfo(bundled).isDir())
        return bundled;
    return withoutTrailingSeparator(QString::fromUtf8(KL_DATABASE_SERVER_BASEDIR));
}

QString serverMessagesFolder(const QString& applicationPath, const QString& bundledShare)
{
    if (QFileInfo(applicationPath + QStringLiteral("mysql")).isDir())
        return bundledShare;
    return withoutTrailingSeparator(QString::fromUtf8(KL_DATABASE_SERVER_BASEDIR)) + QStringLiteral("/share/mysql/");
}

QString runningUserWhenRoot()
{
    if (::geteuid() != 0)
        return QString();
    const struct passwd* entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

QString megabytes(int value)
{
    return QStringLiteral("%1M").arg(value);
}
} // namespace

CDatabaseIniFile::CDatabaseIniFile()
{
    CGlobalData* data = CGlobalData::instance();
    const QString dataFolder = data->getDatabaseDataPath(true);
    const QString applicationPath = data->getApplicationPath();

    m_Socket = QStringLiteral("'%1%2'").arg(dataFolder, CGlobalData::getDatabaseSocketFileName());
    m_InitConnect = QStringLiteral("'SET NAMES UTF8'");
    m_Basedir = QStringLiteral("'%1'").arg(serverBaseFolder(applicationPath));
    m_Datadir = QStringLiteral("'%1'").arg(withoutTrailingSeparator(dataFolder));
    m_TmpFolder = data->getDatabasePath(true) + QStringLiteral("tmp");
    m_Tmpdir = QStringLiteral("'%1'").arg(m_TmpFolder);
    m_CharacterSetServer = QStringLiteral("UTF8");
    m_CollationServer = QStringLiteral("utf8_unicode_ci");
    m_DefaultStorageEngine = CGlobalData::getDatabaseStorageEngine();
    // Pinned: the statements rely on backslash escapes, double-quoted texts
    // and grouping by selected columns.
    m_SqlMode = QStringLiteral("STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION");
    m_MaxConnections = 100;
    m_QueryCacheSize = 0;
    m_TableOpenCache = 256;
    m_TmpTableSize = QStringLiteral("18M");
    m_ThreadCacheSize = 8;
    m_SortBufferSize = QStringLiteral("256K");
    m_PidFile = CGlobalData::getDatabasePidFileName();
    m_WaitTimeout = QStringLiteral("31536000");
    m_LogOutput = QStringLiteral("file");
    m_MaxAllowedPacket = QStringLiteral("8M");
    m_LcMessagesDir = QStringLiteral("'%1'").arg(serverMessagesFolder(applicationPath, data->getDatabaseSharePath(true)));

    const QString schemaFolder = data->getDatabaseSchemaPath(true);
    m_RecordCacheSize = recordCacheSizeFor(schemaFolder);
    m_IndexCacheSize = indexCacheSizeFor(schemaFolder);
    // The engine caches rows and indexes in one pool.
    m_InnodbBufferPoolSize = megabytes(m_RecordCacheSize + m_IndexCacheSize);
    m_InnodbFlushLogAtTrxCommit = 2;
    // The server is reachable over TCP when the preference asks for it; then
    // only from this machine.
    m_BindAddress = QStringLiteral("127.0.0.1");
    m_User = runningUserWhenRoot();

    const QString path = data->getDatabaseOptionFilePath(true);
    QDir().mkpath(QFileInfo(path).path());
    m_Settings = new QSettings(path, QSettings::IniFormat);
    m_Settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
}

CDatabaseIniFile::~CDatabaseIniFile()
{
    delete m_Settings;
}

int CDatabaseIniFile::cacheSizeOf(const QString& path, int maximum)
{
    const QFileInfo file(path);
    if (!file.exists())
        return 8;
    const qint64 size = file.size() / 1048576 + 2;
    return int(qBound<qint64>(8, size, maximum));
}

int CDatabaseIniFile::recordCacheSizeFor(const QString& schemaFolder)
{
    return cacheSizeOf(schemaFolder + CGlobalData::getFileTableDataFileName(), 50);
}

int CDatabaseIniFile::indexCacheSizeFor(const QString& schemaFolder)
{
    return cacheSizeOf(schemaFolder + CGlobalData::getFileTableIndexFileName(), 100);
}

void CDatabaseIniFile::sync()
{
    if (m_Settings)
        m_Settings->sync();
}

void CDatabaseIniFile::checkSettings()
{
    const QString path = m_Settings->fileName();
    const bool exists = QFileInfo::exists(path);
    KL_DEBUG << "Ini-File " << QStringLiteral("\"%1\"").arg(path) << " Neu Erstellen: " << (exists ? "false" : "true");
    createTmpFolder();
    if (!exists) {
        writeAll();
        return;
    }
    repair(QStringLiteral("socket"), m_Socket);
    repair(QStringLiteral("basedir"), m_Basedir);
    repair(QStringLiteral("datadir"), m_Datadir);
    repair(QStringLiteral("tmpdir"), m_Tmpdir);
    repair(QStringLiteral("sql-mode"), m_SqlMode);
    repair(QStringLiteral("wait_timeout"), m_WaitTimeout);
    repair(QStringLiteral("max_allowed_packet"), m_MaxAllowedPacket);
    repair(QStringLiteral("lc-messages-dir"), m_LcMessagesDir);
    repair(QStringLiteral("innodb_buffer_pool_size"), m_InnodbBufferPoolSize);
    repair(QStringLiteral("bind-address"), m_BindAddress);
    if (!m_User.isEmpty())
        repair(QStringLiteral("user"), m_User);
    removeForeignOptions();
}

void CDatabaseIniFile::writeAll()
{
    setSocket(m_Socket);
    setInitConnect(m_InitConnect);
    setBasedir(m_Basedir);
    setDatadir(m_Datadir);
    setTmpdir(m_Tmpdir);
    setCharacterSetServer(m_CharacterSetServer);
    setCollationServer(m_CollationServer);
    setDefaultStorageEngine(m_DefaultStorageEngine);
    setSqlMode(m_SqlMode);
    setMaxConnections(m_MaxConnections);
    setQueryCacheSize(m_QueryCacheSize);
    setTableOpenCache(m_TableOpenCache);
    setTmpTableSize(m_TmpTableSize);
    setThreadCacheSize(m_ThreadCacheSize);
    setSortBufferSize(m_SortBufferSize);
    setPidFile(m_PidFile);
    setWaitTimeout(m_WaitTimeout);
    setLogOutput(m_LogOutput);
    setMaxAllowedPacket(m_MaxAllowedPacket);
    setLcMessagesDir(m_LcMessagesDir);
    setInnodbBufferPoolSize(m_InnodbBufferPoolSize);
    setInnodbFlushLogAtTrxCommit(m_InnodbFlushLogAtTrxCommit);
    setBindAddress(m_BindAddress);
    if (!m_User.isEmpty())
        setUser(m_User);
}

void CDatabaseIniFile::createTmpFolder() const
{
    // The server does not start without it.
    if (!CPrivateFiles::createFolder(m_TmpFolder)) {
        KL_CRITICAL << "cannot create" << QStringLiteral("\"%1\"").arg(m_TmpFolder);
    }
}

void CDatabaseIniFile::removeForeignOptions()
{
    // A file written for the original server names its storage engine, its
    // options and the older spelling of the character set; this server does
    // not start with any of them.
    m_Settings->beginGroup(QStringLiteral("mysqld"));
    const QStringList keys = m_Settings->childKeys();
    m_Settings->endGroup();
    for (const QString& key : keys) {
        const QString normalized = key.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
        if (normalized.startsWith(QLatin1String("vxxt_")) || normalized == QLatin1String("default_character_set") ||
            normalized == QLatin1String("language"))
            m_Settings->remove(kGroup + key);
        else if (normalized == QLatin1String("default_storage_engine") &&
                 m_Settings->value(kGroup + key).toString().compare(QLatin1String("VXXT"), Qt::CaseInsensitive) == 0)
            m_Settings->setValue(kGroup + key, m_DefaultStorageEngine);
    }
    if (!m_Settings->contains(kGroup + QStringLiteral("character-set-server")))
        setCharacterSetServer(m_CharacterSetServer);
}

void CDatabaseIniFile::repair(const QString& key, const QString& builtIn)
{
    if (read(key).compare(builtIn, Qt::CaseInsensitive) != 0)
        write(key, builtIn);
}

QString CDatabaseIniFile::read(const QString& key) const
{
    if (!m_Settings)
        return QString();
    return m_Settings->value(kGroup + key, QString()).toString();
}

void CDatabaseIniFile::write(const QString& key, const QString& value)
{
    if (m_Settings)
        m_Settings->setValue(kGroup + key, value);
}

void CDatabaseIniFile::write(const QString& key, unsigned int value)
{
    if (m_Settings)
        m_Settings->setValue(kGroup + key, value);
}

QString CDatabaseIniFile::getSocket() const { return read(QStringLiteral("socket")); }
QString CDatabaseIniFile::getBasedir() const { return read(QStringLiteral("basedir")); }
QString CDatabaseIniFile::getDatadir() const { return read(QStringLiteral("datadir")); }
QString CDatabaseIniFile::getTmpdir() const { return read(QStringLiteral("tmpdir")); }
QString CDatabaseIniFile::getSqlMode() const { return read(QStringLiteral("sql-mode")); }
QString CDatabaseIniFile::getWaitTimeout() const { return read(QStringLiteral("wait_timeout")); }
QString CDatabaseIniFile::getMaxAllowedPacket() const { return read(QStringLiteral("max_allowed_packet")); }
QString CDatabaseIniFile::getLcMessagesDir() const { return read(QStringLiteral("lc-messages-dir")); }
QString CDatabaseIniFile::getInnodbBufferPoolSize() const { return read(QStringLiteral("innodb_buffer_pool_size")); }
QString CDatabaseIniFile::getBindAddress() const { return read(QStringLiteral("bind-address")); }
QString CDatabaseIniFile::getUser() const { return read(QStringLiteral("user")); }

void CDatabaseIniFile::setSocket(const QString& value) { write(QStringLiteral("socket"), value); }
void CDatabaseIniFile::setInitConnect(const QString& value) { write(QStringLiteral("init-connect"), value); }
void CDatabaseIniFile::setBasedir(const QString& value) { write(QStringLiteral("basedir"), value); }
void CDatabaseIniFile::setDatadir(const QString& value) { write(QStringLiteral("datadir"), value); }
void CDatabaseIniFile::setTmpdir(const QString& value) { write(QStringLiteral("tmpdir"), value); }
void CDatabaseIniFile::setCharacterSetServer(const QString& value)
{
    write(QStringLiteral("character-set-server"), value);
}
void CDatabaseIniFile::setCollationServer(const QString& value) { write(QStringLiteral("collation_server"), value); }
void CDatabaseIniFile::setDefaultStorageEngine(const QString& value)
{
    write(QStringLiteral("default-storage-engine"), value);
}
void CDatabaseIniFile::setSqlMode(const QString& value) { write(QStringLiteral("sql-mode"), value); }
void CDatabaseIniFile::setMaxConnections(unsigned int value) { write(QStringLiteral("max_connections"), value); }
void CDatabaseIniFile::setQueryCacheSize(unsigned int value) { write(QStringLiteral("query_cache_size"), value); }
void CDatabaseIniFile::setTableOpenCache(unsigned int value) { write(QStringLiteral("table_open_cache"), value); }
void CDatabaseIniFile::setTmpTableSize(const QString& value) { write(QStringLiteral("tmp_table_size"), value); }
void CDatabaseIniFile::setThreadCacheSize(unsigned int value) { write(QStringLiteral("thread_cache_size"), value); }
void CDatabaseIniFile::setSortBufferSize(const QString& value) { write(QStringLiteral("sort_buffer_size"), value); }
void CDatabaseIniFile::setPidFile(const QString& value) { write(QStringLiteral("pid-file"), value); }
void CDatabaseIniFile::setWaitTimeout(const QString& value) { write(QStringLiteral("wait_timeout"), value); }
void CDatabaseIniFile::setLogOutput(const QString& value) { write(QStringLiteral("log-output"), value); }
void CDatabaseIniFile::setMaxAllowedPacket(const QString& value) { write(QStringLiteral("max_allowed_packet"), value); }
void CDatabaseIniFile::setLcMessagesDir(const QString& value) { write(QStringLiteral("lc-messages-dir"), value); }
void CDatabaseIniFile::setInnodbBufferPoolSize(const QString& value)
{
    write(QStringLiteral("innodb_buffer_pool_size"), value);
}
void CDatabaseIniFile::setInnodbFlushLogAtTrxCommit(unsigned int value)
{
    write(QStringLiteral("innodb_flush_log_at_trx_commit"), value);
}
void CDatabaseIniFile::setBindAddress(const QString& value) { write(QStringLiteral("bind-address"), value); }
void CDatabaseIniFile::setUser(const QString& value) { write(QStringLiteral("user"), value); }
