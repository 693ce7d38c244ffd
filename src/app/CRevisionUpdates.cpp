#include "app/CRevisionUpdates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
#include "app/CDataBase.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
void setCode(quint32* resultCode, quint32 code)
{
    if (resultCode)
        *resultCode = code;
}
} // namespace

CRevisionUpdates::CRevisionUpdates() = default;

CRevisionUpdates::~CRevisionUpdates()
{
    releaseDBSpaceModelAPI();
}

CDBSpaceModelAPI* CRevisionUpdates::getDBSpaceModelAPI()
{
    if (!m_DBSpaceModelAPI)
        m_DBSpaceModelAPI = new CDBSpaceModelAPI(QStringLiteral("CRevisionUpdates"));
    return m_DBSpaceModelAPI;
}

void CRevisionUpdates::releaseDBSpaceModelAPI()
{
    delete m_DBSpaceModelAPI;
    m_DBSpaceModelAPI = nullptr;
}

bool CRevisionUpdates::writeRevision(const CVersionNumber& version)
{
    if (version.isNull())
        return false;
    // Replaced in one step: a start killed while it writes the marker leaves
    // the revision before, never an empty marker that fails every later start.
    return CPrivateFiles::writeFile(CGlobalData::instance()->getLastVersionFile(), version.toString().toLocal8Bit(),
                                    nullptr, false);
}

bool CRevisionUpdates::multipleTableFilesFound()
{
    return CIniFileSettings::instance()->getCheckForMultipleDatabaseXTRs() &&
           CDataBase::instance()->hasMultipleDataBaseXTRs();
}

bool CRevisionUpdates::executeVersionUpdate(bool dataBaseRunning, quint32* resultCode)
{
    m_RevisionChanged = false;
    CGlobalData* data = CGlobalData::instance();
    CDataBase* dataBase = CDataBase::instance();

    CVersionNumber current;
    if (!current.readFromFile(data->getVersionFile())) {
        KL_CRITICAL << "failed to read VersionNumber from:" << quoted(data->getVersionFile());
        return false;
    }
    KL_DEBUG << "Current Version:" << quoted(current.toString());

    CVersionNumber last;
    const QString lastVersionFile = data->getLastVersionFile();
    if (!last.readFromFile(lastVersionFile)) {
        if (!QFileInfo::exists(lastVersionFile))
            return writeRevision(current);
        return false;
    }
    KL_DEBUG << "Last Version:" << quoted(last.toString());

    if (last == current)
        return true;
    if (last > current) {
        KL_CRITICAL << "error: attempting to downgrade the installation";
        KL_WARNING << "assuming version is up to date ...";
        return writeRevision(current);
    }
    if (last < oldestUpgradableRevision()) {
        setCode(resultCode, eVersionTooOld);
        return false;
    }
    m_RevisionChanged = true;

    bool backupDone = false;
    if (CIniFileSettings::instance()->getBackupDBAtRevisionUpdate()) {
        // The backup stops a running server; the steps start it again.
        releaseDBSpaceModelAPI();
        backupDone = dataBase->backupDB(QStringLiteral("mysql.zip"), true);
        if (!backupDone) {
            KL_CRITICAL << "failed to backup db ...";
        }
        else
            dataBaseRunning = false;
    }

    if (multipleTableFilesFound()) {
        KL_CRITICAL << "multiple XTRs found.";
        releaseDBSpaceModelAPI();
        if (!dataBase->backupDB(QStringLiteral("mysql_xtr.zip"), true) || !dataBase->deleteOldDataBaseXTRs()) {
            setCode(resultCode, eDatabaseDamaged);
            return false;
        }
        dataBaseRunning = false;
    }

    if (processUpdate(last, current, dataBaseRunning)) {
        if (multipleTableFilesFound()) {
            KL_CRITICAL << "multiple XTRs found.";
            setCode(resultCode, eContactSupport);
            return false;
        }
        deleteOldUpdater();
        return true;
    }

    releaseDBSpaceModelAPI();
    if (!backupDone) {
        KL_CRITICAL << "unable to restore db after update error, no backup available...";
        setCode(resultCode, eRestartForUpdate);
        return false;
    }
    const QString restoreMarker = data->getRestoreDBMarkerFile();
    if (!QFileInfo::exists(restoreMarker)) {
        QFile marker(restoreMarker);
        if (!marker.open(QIODevice::WriteOnly)) {
            KL_CRITICAL << "failed to create file:" << restoreMarker;
            setCode(resultCode, eRestartForUpdate);
            return false;
        }
        marker.close();
    }
    if (dataBase->restoreDB(QStringLiteral("mysql.zip"), true)) {
        KL_DEBUG << "db successfully restored after update error...";
        setCode(resultCode, eRestartForUpdate);
        QFile::remove(restoreMarker);
        // The database is as it was at the revision read at the start: the
        // next start runs every step after that one again.
        writeRevision(last);
    } else {
        KL_CRITICAL << "failed to restore db ...";
        setCode(resultCode, eContactSupport);
    }
    return false;
}

bool CRevisionUpdates::processUpdate(CVersionNumber lastVersion, const CVersionNumber& currentVersion,
                                     bool& dataBaseRunning)
{
    const quint32 major = lastVersion.getMajor();
    quint32 minor = lastVersion.getMinor();
    quint32 build = lastVersion.getBuild();
    const auto reached = [&](quint32 newMinor, quint32 newBuild) {
        minor = newMinor;
        build = newBuild;
        return writeRevision(CVersionNumber(major, minor, build));
    };

    if (minor <= 2 && build <= 123) {
        const QString optionFile = CGlobalData::instance()->getDatabaseOptionFilePath(true);
        if (QFileInfo::exists(optionFile))
            QFile::remove(optionFile);
        releaseDBSpaceModelAPI();
        if (!CDataBase::instance()->shutDown(false))
            return false;
        dataBaseRunning = false;
    }
    if (minor == 2) {
        if (build <= 70 && (!updateTo22071(dataBaseRunning) || !reached(2, 71)))
            return false;
        if (build <= 98 && (!updateTo22099(dataBaseRunning) || !reached(2, 99)))
            return false;
        if (!reached(3, 0))
            return false;
    }
    if (minor == 3) {
        if (build == 0 && (!updateTo23001(dataBaseRunning) || !reached(3, 1)))
            return false;
        if (build <= 107 && (!updateTo23108(dataBaseRunning) || !reached(3, 108)))
            return false;
        if (!reached(4, 0))
            return false;
    }
    CIniFileSettings::instance()->remove(QStringLiteral("GUI"));
    if (dataBaseRunning) {
        KL_DEBUG << "end database";
        releaseDBSpaceModelAPI();
        CDataBase::instance()->shutDown(false);
    }
    return writeRevision(currentVersion);
}

void CRevisionUpdates::deleteOldUpdater()
{
    const QDir folder(CGlobalData::instance()->getUpdatePath(true));
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (!QFile::remove(file.absoluteFilePath())) {
            KL_CRITICAL << "failed to delete" << quoted(file.absoluteFilePath());
        }
    }
}
