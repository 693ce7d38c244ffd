// The operations of CDataBase that look after the server's data folder rather
// than after the server process.
#include "app/CDataBase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <memory>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CZipper.h"
#include "app/CUpgradeSchemaChecks.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/CDBSchema.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A marker's or recovery file's text: ASCII up to the first zero byte.
QString markerText(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

const QString kRecoveryStart = QStringLiteral("Starting crash recovery");
const QString kLogEnd = QStringLiteral("End of log at LSN=");
const QString kServerReady = QStringLiteral("ready for connections");
} // namespace

bool CDataBase::removeRecursively(const QString& path)
{
    QDir folder(withoutTrailingSlash(path));
    return !folder.exists() || folder.removeRecursively();
}

// ---- data folder from the template ---------------------------------------------------------

QString CDataBase::getUnpackingDataFolder()
{
    return withoutTrailingSlash(CGlobalData::instance()->getDatabaseDataPath(true)) + QStringLiteral(".unpacking");
}

QString CDataBase::getIncompleteDataFolder()
{
    return CGlobalData::instance()->getDataPath() + QStringLiteral("mysql_data_incomplete");
}

bool CDataBase::checkDataBaseInit()
{
    CGlobalData* data = CGlobalData::instance();
    const QString dataFolder = data->getDatabaseDataPath(true);
    const QString databaseFolder = data->getDatabasePath(true);
    const QString templateZip = data->getDatabaseTemplateZip(true);
    const QString unpacking = getUnpackingDataFolder();
    bool result = false;
    bool done = false;
    catchAndLog("checkDataBaseInit", false, [&] {
        // The data folder appears only once it is complete (below).
        if (QFileInfo(withoutTrailingSlash(dataFolder)).isDir()) {
            result = true;
            done = true;
            return true;
        }
        if (!QFileInfo::exists(templateZip)) {
            KL_CRITICAL << "database template:" << quoted(templateZip) << "not found !!";
            done = true;
            return false;
        }
        // A start that was killed while it unpacked left this behind.
        if (QFileInfo::exists(unpacking)) {
            KL_WARNING << "half-made data folder of an earlier start, making it again:" << quoted(unpacking);
            if (!removeRecursively(unpacking)) {
                KL_CRITICAL << "failed to remove" << quoted(unpacking);
                return false;
            }
        }
        CZipper zipper;
        result = zipper.unzip(templateZip, unpacking + QLatin1Char('/'));
        if (!result) {
            KL_CRITICAL << "failed to unzip data_template:" << templateZip << dataFolder;
        } else if (!QDir().rename(unpacking, withoutTrailingSlash(dataFolder))) {
            KL_CRITICAL << "failed to move the unpacked data folder into place:" << quoted(unpacking);
            result = false;
        }
        if (result && CIniFileSettings::instance()->getCheckForMultipleDatabaseXTRs() && hasMultipleDataBaseXTRs()) {
            KL_CRITICAL << "multiple XTRs found.";
            result = false;
        }
        return result;
    });
    if (done || result)
        return result;
    // The next start begins again from the template (and writes a new option file).
    catchAndLog("checkDataBaseInit", false, [&] {
        if (!removeRecursively(databaseFolder)) {
            KL_CRITICAL << "cleanup after error error" << databaseFolder;
        }
        return true;
    });
    return false;
}

// ---- a schema that lost its tables ---------------------------------------------------------

bool CDataBase::getMissingTables(QStringList& missing)
{
    missing.clear();
    QStringList present;
    if (!catchAndLog("getMissingTables", false, [&] { return schemaTables(present); }))
        return false;
    for (const QString& table : CDBSchema::tableNames()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            missing << table;
    }
    return true;
}

bool CDataBase::stopForDataFolderChange(const char* purpose)
{
    if (isRunning() && (!shutDown(true) || !waitForStoppingServer())) {
        KL_CRITICAL << "failed to shutdown server - unable to" << purpose;
        return false;
    }
    return true;
}

bool CDataBase::setDataFolderAside()
{
    return catchAndLog("set the data folder aside", false, [&] {
        if (!stopForDataFolderChange("set the data folder aside"))
            return false;
        const QString dataFolder = withoutTrailingSlash(CGlobalData::instance()->getDatabaseDataPath(true));
        if (!QFileInfo::exists(dataFolder))
            return true;
        // Kept under a name of its own, never replaced: what is left of the
        // data may still be wanted.
        const QString aside = getIncompleteDataFolder() + QLatin1Char('_') +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"));
        if (!QDir().rename(dataFolder, aside)) {
            KL_CRITICAL << "failed to set the incomplete data folder aside:" << quoted(aside);
            return false;
        }
        KL_CRITICAL << "incomplete database folder set aside:" << quoted(aside);
        return true;
    });
}

bool CDataBase::renewDataFolder()
{
    return catchAndLog("renew the data folder", false, [&] {
        if (!stopForDataFolderChange("renew the data folder"))
            return false;
        const QString dataFolder = CGlobalData::instance()->getDatabaseDataPath(true);
        if (!removeRecursively(dataFolder)) {
            KL_CRITICAL << "failed to remove" << quoted(dataFolder);
            return false;
        }
        return checkDataBaseInit();
    });
}

// ---- crash recovery ------------------------------------------------------------------------

bool CDataBase::recoveryReported(const QString& errorLogText, QString& progress)
{
    const int start = errorLogText.lastIndexOf(kRecoveryStart);
    if (start < 0)
        return false;
    if (errorLogText.indexOf(kServerReady, start) >= 0)
        return false;
    // InnoDB reads the redo log to its end first, then applies it: the figure
    // is the share of these two phases that is done.
    progress = errorLogText.indexOf(kLogEnd, start) >= 0 ? QStringLiteral("50") : QStringLiteral("0");
    return true;
}

QString CDataBase::currentErrorLogText() const
{
    QFile log(CGlobalData::instance()->getDatabaseErrorLogFile(true));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = log.size();
    qint64 from = m_ErrorLogOffset < 0 || m_ErrorLogOffset > size ? 0 : m_ErrorLogOffset;
    // Only the lines of the current start matter; they are few.
    from = qMax(from, size - qint64(1024 * 1024));
    log.seek(from);
    return QString::fromLocal8Bit(log.readAll());
}

void CDataBase::checkForRecovery(int timeoutMs)
{
    const QString recoveryFile = CGlobalData::instance()->getRecoveryProgressFile(true);
    QString progress;
    const auto recovering = [&]() {
        return QFile::exists(recoveryFile) || recoveryReported(currentErrorLogText(), progress);
    };
    if (!recovering() || !isRunning())
        return;
    const bool limited = timeoutMs != -1;
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(timeoutMs);
    for (;;) {
        QString text;
        if (QFile::exists(recoveryFile)) {
            if (limited && QDateTime::currentDateTimeUtc() >= deadline)
                return;
            QFile file(recoveryFile);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                return;
            text = markerText(file.readAll().trimmed());
            file.close();
        } else if (recoveryReported(currentErrorLogText(), progress)) {
            if (limited && QDateTime::currentDateTimeUtc() >= deadline)
                return;
            text = progress;
        } else {
            return;
        }
        KL_DEBUG << "recover progress:" << quoted(text);
        emit recoveryProgress(tr("recovering database: %1").arg(text + QLatin1Char('%')));
        QThread::msleep(100);
    }
}

// ---- repair of marked tables ---------------------------------------------------------------

void CDataBase::writeRepairMarkerAfterKill()
{
    // InnoDB has recovered by itself once the server answers; the repair run
    // that the marker asks for then checks every table the schema folder holds.
    QStringList tables;
    for (const QString& table : groupXTRsByTable().keys())
        tables << table;
    if (tables.isEmpty())
        return;
    const QString marker = CGlobalData::instance()->getRepairPendingMarkerFile();
    QDir().mkpath(QFileInfo(marker).path());
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        KL_CRITICAL << "failed to write" << marker;
        return;
    }
    file.write(tables.join(QLatin1Char(' ')).toLatin1());
    KL_WARNING << "database server was not shut down, tables to repair:" << tables.join(QLatin1Char(' '));
}

bool CDataBase::schemaTables(QStringList& tables)
{
    // Asked without the schema as default database, so that a missing schema
    // reads as one without tables.
    const std::unique_ptr<CDBConnection> connection(serverConnection(QStringLiteral("CDataBaseTables")));
    if (!connection->aquireConnection())
        return false;
    bool executed = false;
    {
        CDBScopedQuery scoped(*connection);
        QSqlQuery& query = scoped.query();
        query.prepare(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = :schema"));
        query.bindValue(QStringLiteral(":schema"), CDBSchema::databaseName());
        executed = connection->executeQuery(query);
        while (executed && query.next())
            tables << query.value(0).toString();
    }
    connection->releaseConnection();
    return executed;
}

bool CDataBase::acceptedTableNames(const QStringList& names, QStringList& accepted)
{
    static const QRegularExpression tableName(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    QStringList tables;
    if (!schemaTables(tables))
        return false;
    for (const QString& name : names) {
        if (!tableName.match(name).hasMatch() || !tables.contains(name, Qt::CaseInsensitive)) {
            KL_CRITICAL << "refusing to repair table" << quoted(name);
            return false;
        }
        accepted << name;
    }
    return true;
}

bool CDataBase::checkForRepairPending()
{
    const QString marker = CGlobalData::instance()->getRepairPendingMarkerFile();
    QFile file(marker);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList names =
        markerText(file.readAll()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    file.close();
    if (!isRunning())
        return false;
    KL_DEBUG << "repairing tables:" << names.join(QLatin1Char(' '));
    const bool repaired = catchAndLog("repairTable", false, [&] {
        QStringList tables;
        if (!names.isEmpty() && !acceptedTableNames(names, tables))
            return false;
        CDBAPI api(QStringLiteral("CDataBase"), QString());
        for (int i = 0; i < tables.size(); ++i) {
            const QString& table = tables.at(i);
            emit repairProgress(tr("repairing table: %1 [%2/%3] %4")
                                    .arg(table)
                                    .arg(i + 1)
                                    .arg(tables.size())
                                    .arg(QString::number(100 * i / tables.size()) + QLatin1Char('%')));
            if (!CUpgradeSchemaChecks(api).repairTable(QLatin1Char('`') + table + QLatin1Char('`'))) {
                KL_CRITICAL << "failed to repair table" << table;
                return false;
            }
        }
        return true;
    });
    if (!repaired)
        return false;
    KL_DEBUG << "repairing tables successful";
    // The engine's side of the marker: every named table is repaired.
    if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
    if (file.exists() && file.size() == 0 && !file.remove()) {
        KL_CRITICAL << "failed to remove file:" << marker;
    }
    return true;
}

// ---- the engine's table files ---------------------------------------------------------------

QString CDataBase::tableOfTableFile(const QString& fileName)
{
    const int dash = fileName.indexOf(QLatin1Char('-'));
    const int dot = fileName.indexOf(QLatin1Char('.'));
    int end = fileName.size();
    if (dash >= 0)
        end = dash;
    if (dot >= 0 && dot < end)
        end = dot;
    return fileName.left(end);
}

QMap<QString, QStringList> CDataBase::groupXTRsByTable()
{
    QMap<QString, QStringList> tables;
    const QString schemaFolder = CGlobalData::instance()->getDatabaseSchemaPath(true);
    const QDir folder(schemaFolder);
    if (!folder.exists()) {
        KL_CRITICAL << "getMysqlKL2DataFolderUser does not exist" << quoted(schemaFolder);
        return tables;
    }
    const QStringList files = folder.entryList({tableFilePattern()}, QDir::Files | QDir::Hidden, QDir::Time);
    if (files.isEmpty()) {
        KL_CRITICAL << "getMysqlKL2DataFolderUser does not contain" << tableFilePattern() << schemaFolder;
        return tables;
    }
    for (const QString& name : files) {
        const QString table = tableOfTableFile(name);
        if (table.isEmpty())
            continue;
        if (tables.contains(table)) {
            KL_DEBUG << "doubled table found:" << quoted(name);
            tables[table].append(name);
        } else {
            tables.insert(table, QStringList{name});
        }
    }
    if (tables.isEmpty()) {
        KL_CRITICAL << "no tables found" << files.join(QStringLiteral(", "));
    }
    return tables;
}

bool CDataBase::hasMultipleDataBaseXTRs()
{
    const QMap<QString, QStringList> tables = groupXTRsByTable();
    for (const QStringList& files : tables) {
        if (files.size() > 1)
            return true;
    }
    return false;
}

bool CDataBase::deleteOldDataBaseXTRs()
{
    QMap<QString, QStringList> tables = groupXTRsByTable();
    const QDir folder(CGlobalData::instance()->getDatabaseSchemaPath(true));
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QStringList& files = it.value();
        while (files.size() > 1) {
            const QString surplus = files.at(1);
            if (!QFile::rename(folder.filePath(surplus), folder.filePath(surplus + QStringLiteral("_dup")))) {
                QStringList map;
                for (auto entry = tables.constBegin(); entry != tables.constEnd(); ++entry)
                    map << entry.key() + QStringLiteral(": ") + entry.value().join(QLatin1Char(' '));
                KL_CRITICAL << "failed to delete" << quoted(surplus) << map.join(QStringLiteral("; "));
                return false;
            }
            files.removeAt(1);
        }
    }
    return true;
}

// ---- backup and restore --------------------------------------------------------------------

bool CDataBase::backupDB(const QString& archiveName, bool overwrite)
{
    return catchAndLog("backup db", false, [&] {
        if (isRunning()) {
            KL_WARNING << "shutting down server for backup ...";
            if (!shutDown(true)) {
                KL_CRITICAL << "failed to shutdown server for backup - unable to backup db";
                return false;
            }
            // The files are zipped only once the server has closed them.
            if (!waitForStoppingServer()) {
                KL_CRITICAL << "failed to shutdown server for backup - unable to backup db";
                return false;
            }
        }
        KL_DEBUG << "backing up db ...";
        CGlobalData* data = CGlobalData::instance();
        const QString databaseFolder = data->getDatabasePath(true);
        if (!QFileInfo(withoutTrailingSlash(databaseFolder)).isDir())
            return false;
        const QString backupFolder = data->getDatabaseBackupPath(true);
        QDir().mkpath(backupFolder);
        const QString archive = backupFolder + archiveName;
        const QString previous = backupFolder + QStringLiteral("old_") + archiveName;
        if (QFileInfo::exists(archive) && !overwrite)
            return false;
        // Zipped under another name first: a failed zip never takes the place
        // of a good archive.
        const QString partial = archive + QStringLiteral(".part");
        QFile::remove(partial);
        CZipper zipper;
        if (!zipper.zip(databaseFolder, partial, false)) {
            QFile::remove(partial);
            return false;
        }
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(archive).constData()) != 0) {
            QFile::remove(partial);
            return false;
        }
        return !QFileInfo::exists(previous) || QFile::remove(previous);
    });
}

bool CDataBase::restoreDB(const QString& archiveName, bool deleteArchive)
{
    return catchAndLog("restore db", false, [&] {
        if (isRunning()) {
            KL_DEBUG << "shutting down server for restore ...";
            if (!shutDown(true) || !waitForStoppingServer()) {
                KL_CRITICAL << "failed to shutdown server for restore - unable to restore db";
                return false;
            }
        }
        KL_DEBUG << "restoring db ...";
        CGlobalData* data = CGlobalData::instance();
        const QString archive = data->getDatabaseBackupPath(true) + archiveName;
        if (!QFileInfo::exists(archive))
            return false;
        const QString databaseFolder = withoutTrailingSlash(data->getDatabasePath(true));
        const QString setAside = databaseFolder + QStringLiteral("_original");
        bool madeAside = false;
        if (QFileInfo(databaseFolder).isDir()) {
            // An earlier restore that stopped half-way left it: it may be the
            // only good copy.
            if (QFileInfo::exists(setAside)) {
                KL_CRITICAL << "set-aside database folder exists, not restoring:" << quoted(setAside);
                return false;
            }
            if (!QDir().rename(databaseFolder, setAside))
                return false;
            madeAside = true;
        }
        CZipper zipper;
        if (!zipper.unzip(archive, databaseFolder + QLatin1Char('/'))) {
            removeRecursively(databaseFolder);
            if (madeAside && !QDir().rename(setAside, databaseFolder)) {
                KL_CRITICAL << "failed to move back" << quoted(setAside);
            }
            return false;
        }
        bool result = true;
        if (madeAside)
            result = removeRecursively(setAside);
        if (deleteArchive)
            result = QFile::remove(archive);
        return result;
    });
}
