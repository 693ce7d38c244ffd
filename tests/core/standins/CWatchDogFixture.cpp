#include "CWatchDogFixture.h"

#include <QDir>
#include <QSettings>

#include "CStandInFactory.h"
#include "CStandInLog.h"
#include "IniFile/CIniFileSettings.h"
#include "core/CWatchDog.h"

namespace
{
QTemporaryDir& home()
{
    static QTemporaryDir folder;
    return folder;
}
} // namespace

void CWatchDogFixture::prepareProcess()
{
    qputenv("HOME", home().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home().path() + QStringLiteral("/config")).toLocal8Bit());
    QDir::setCurrent(home().path());
    CIniFileSettings::instance();
}

void CWatchDogFixture::setPreference(const QString& key, const QVariant& value)
{
    CIniFileSettings* settings = CIniFileSettings::instance();
    settings->sync();
    {
        QSettings other(settings->getFileName(), QSettings::IniFormat);
        other.setValue(key, value);
    }
    settings->sync();
}

void CWatchDogFixture::prepareProcessWithoutGui()
{
    prepareProcess();
    setPreference(QStringLiteral("general/startGUI"), false);
}

CStandInSpaceQuery::TSpace CWatchDogFixture::spaceRecord(quint32 spaceID)
{
    CStandInSpaceQuery::TSpace space;
    space.rootPath = QStringLiteral("/spaces/%1/").arg(spaceID);
    space.globalID = QStringLiteral("G%1").arg(spaceID);
    return space;
}

CWatchDog* CWatchDogFixture::create(const QStringList& missing)
{
    destroy();
    CStandInLog::clear();
    m_Factory = new CStandInFactory();
    for (const QString& name : missing)
        m_Factory->m_Missing.insert(name);
    CWatchDog* watchDog = CWatchDog::instance();
    watchDog->setObjectName(QStringLiteral("watchdog"));
    watchDog->setModuleFactory(m_Factory);
    return watchDog;
}

CWatchDog* CWatchDogFixture::createWithShortPauses(const QStringList& missing)
{
    CWatchDog* watchDog = create(missing);
    CWatchDog::TWaitTimes times;
    times.passPauseMs = 20;
    watchDog->setWaitTimes(times);
    return watchDog;
}

void CWatchDogFixture::destroy()
{
    // Deleting the supervisor ends the reader/writer thread, which hands the
    // main object back to this thread before the factory deletes it.
    delete CWatchDog::instance();
    delete m_Factory;
    m_Factory = nullptr;
}
