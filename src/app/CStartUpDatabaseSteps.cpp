#include "app/CStartUpDatabaseSteps.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/CDataBase.h"
#include "app/CRevisionUpdates.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
QString upToDash(const QString& version)
{
    return version.split(QLatin1Char('-')).first();
}

QString translated(const char* text)
{
    return QCoreApplication::translate("CStartUp", text);
}
} // namespace

CStartUpDatabaseSteps::CStartUpDatabaseSteps(CDataBase* dataBase, QObject* parent)
    : QObject(parent)
    , m_DataBase(dataBase ? dataBase : CDataBase::instance())
{
    const bool connected =
        connect(m_DataBase, &CDataBase::recoveryProgress, this, &CStartUpDatabaseSteps::doProgress) &&
        connect(m_DataBase, &CDataBase::repairProgress, this, &CStartUpDatabaseSteps::doProgress);
    KL_THROW_ASSERT(connected);
}

CStartUpDatabaseSteps::~CStartUpDatabaseSteps() = default;

bool CStartUpDatabaseSteps::checkMySqlClientVersion()
{
    QString version;
    if (!m_DataBase->getClientVersion(version))
        return false;
    KL_DEBUG << QStringLiteral("\"%1\"").arg(version);
    m_ClientVersion = upToDash(version);
    m_ClientIsConnectorC = m_DataBase->isClientConnectorC();
    return true;
}

bool CStartUpDatabaseSteps::checkForRestoreDB()
{
    const QString marker = CGlobalData::instance()->getRestoreDBMarkerFile();
    if (!QFile::exists(marker))
        return true;
    if (!m_DataBase->restoreDB(QStringLiteral("mysql.zip"), true)) {
        KL_CRITICAL << "failed to restore db ...";
        return false;
    }
    if (!QFile::remove(marker)) {
        KL_CRITICAL << "failed to remove" << marker;
    }
    return true;
}

bool CStartUpDatabaseSteps::checkForUpdates()
{
    CIniFileSettings::instance()->setBackupDBAtRevisionUpdate(true);
    quint32 code = CRevisionUpdates::eNoCode;
    bool result = false;
    {
        CRevisionUpdates updates;
        result = updates.executeVersionUpdate(m_DataBaseRunning, &code);
        m_RevisionChanged = updates.hasRevisionChanged();
    }
    m_UpdateDone = result;
    if (!result)
        emit doCriticalMessage(updateFailureTitle(), updateFailureText(code));
    return result;
}

bool CStartUpDatabaseSteps::startDataBase()
{
    if (m_DataBaseRunning)
        return true;
    return catchAndLog("startDataBase", false, [&] {
        m_DataBaseRunning = m_DataBase->startUp();
        if (m_DataBase->getServerVersion(m_ServerVersion))
            return true;
        m_DataBaseRunning = false;
        return false;
    });
}

bool CStartUpDatabaseSteps::checkClientServerVersion()
{
    return CDataBase::versionsMatch(m_ClientVersion, m_ServerVersion, m_ClientIsConnectorC);
}

void CStartUpDatabaseSteps::resetSpacesAfterUpdate()
{
    CRevisionUpdates updates;
    updates.resetSpacesUpdate();
}

CStartUpDatabaseSteps::TSchemaState CStartUpDatabaseSteps::schemaState()
{
    QStringList missing;
    if (!m_DataBase->getMissingTables(missing)) {
        KL_CRITICAL << "cannot read the tables of the database";
        return eUnknownSchema;
    }
    if (!missing.isEmpty()) {
        KL_CRITICAL << "database schema incomplete, tables missing:" << missing.join(QLatin1Char(' '));
        return eTablesMissing;
    }
    return eWholeSchema;
}

bool CStartUpDatabaseSteps::isBackupOfThisRevision(const QString& archive)
{
    const QFileInfo backup(archive);
    const QFileInfo revision(CGlobalData::instance()->getLastVersionFile());
    return backup.exists() && revision.exists() && backup.lastModified() > revision.lastModified();
}

bool CStartUpDatabaseSteps::checkSchema()
{
    const TSchemaState state = schemaState();
    // Tables that cannot be listed are no reason to replace the data.
    if (state != eTablesMissing)
        return state == eWholeSchema;
    if (!m_DataBase->setDataFolderAside())
        return false;
    const QString archiveName = QStringLiteral("mysql.zip");
    const QString archive = CGlobalData::instance()->getDatabaseBackupPath(true) + archiveName;
    if (isBackupOfThisRevision(archive)) {
        KL_CRITICAL << "restoring the database from its backup";
        if (m_DataBase->restoreDB(archiveName, false) && m_DataBase->startUp() && schemaState() == eWholeSchema)
            return true;
    } else if (QFileInfo::exists(archive)) {
        KL_CRITICAL << "the database backup is older than the installed revision, not restoring it";
    }
    KL_CRITICAL << "making the database anew from the template";
    if (m_DataBase->renewDataFolder() && m_DataBase->startUp() && schemaState() == eWholeSchema)
        return true;
    KL_CRITICAL << "the database schema could not be restored";
    return false;
}

bool CStartUpDatabaseSteps::checkConsistency()
{
    return checkAutostartSettings();
}

bool CStartUpDatabaseSteps::checkAutostartSettings()
{
    const int autoStart = CIniFileSettings::instance()->getAutoStart();
    KL_DEBUG << "autoStart" << autoStart;
    return true;
}

QString CStartUpDatabaseSteps::updateFailureTitle()
{
    return translated("Update fehlgeschlagen!");
}

QString CStartUpDatabaseSteps::schemaFailureText()
{
    return translated("Die Korvalune Datenbank ist unvollstaendig und konnte nicht wiederhergestellt werden. Bitte "
                      "wenden Sie sich an den Support!");
}

QString CStartUpDatabaseSteps::updateFailureText(quint32 code)
{
    switch (code) {
    case CRevisionUpdates::eRestartForUpdate:
        return translated("Beim Update von Korvalune ist ein Fehler aufgetreten. Bitte starten Sie KL fuer ein erneutes "
                          "Update noch einmal oder wenden Sie sich an den Support!");
    case 4:
        return translated("Beim Update von Korvalune ist ein Fehler aufgetreten. Sie haben mehrer identische "
                          "Depotfiles fuer Ihre WebDAV-Zugaenge. Bitte loeschen Sie die doppelten DODU-Files und "
                          "starten Sie das Update erneut!");
    case 8:
        return translated("Beim Update von Korvalune ist ein Fehler aufgetreten. Die Datenbank konnte nicht gestartet "
                          "werden. Bitte starten Sie KL noch einmal!");
    case CRevisionUpdates::eVersionTooOld:
        return translated("Beim Update von Korvalune ist ein Fehler aufgetreten. Ihre Version ist zu alt. Bitte machen "
                          "Sie erst ein Update auf die Version 2.1.xxx!");
    case CRevisionUpdates::eDatabaseDamaged:
        return translated("Ihre Datenbank ist beschädigt. Bitte wenden Sie sich an den Support!");
    default:
        return translated("Beim Update von Korvalune ist ein Fehler aufgetreten. Bitte wenden Sie sich an den Support!");
    }
}
