#include "CSyncTestFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "CStandInFactory.h"
#include "CSyncTestEvents.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "core/CWatchDog.h"
#include "dbapi/CDBFileSystemAPI.h"

CSyncTestFixture::CSyncTestFixture() = default;

CSyncTestFixture::~CSyncTestFixture()
{
    stop();
}

bool CSyncTestFixture::start()
{
    CWatchDogFixture::prepareProcessWithoutGui();
    if (!m_Database.start())
        return false;
    m_Rows = std::make_unique<CDBFileSystemAPI>(QStringLiteral("sync_test_rows"));
    return true;
}

void CSyncTestFixture::stop()
{
    m_Rows.reset();
    m_WatchDogFixture.destroy();
    m_WatchDog = nullptr;
    m_Database.stop();
}

QString CSyncTestFixture::rootOf(quint32 spaceID) const
{
    return m_Base.path() + QStringLiteral("/space%1/").arg(spaceID);
}

bool CSyncTestFixture::setUpSpaces(const QList<quint32>& spaceIDs)
{
    if (!m_Database.clearTables())
        return false;
    // A supervisor without modules: only its spaces and their locks are used.
    m_WatchDog = m_WatchDogFixture.create(
        {QStringLiteral("filter"), QStringLiteral("scanner"), QStringLiteral("archiver"),
         QStringLiteral("synchronizer"), QStringLiteral("ruleEngine"), QStringLiteral("watcher"),
         QStringLiteral("spaceObserver"), QStringLiteral("archiveManager"), QStringLiteral("generator"),
         QStringLiteral("rw"), QStringLiteral("api"), QStringLiteral("ruleEngineTrigger"),
         QStringLiteral("scanTrigger")});
    QStringList members;
    for (const quint32 id : spaceIDs) {
        QDir(rootOf(id)).removeRecursively();
        if (!QDir().mkpath(rootOf(id)))
            return false;
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
        space.rootPath = rootOf(id);
        m_WatchDogFixture.factory()->m_Query.setSpace(id, space);

        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G%1").arg(id);
        data.rootPath = rootOf(id);
        CExternalSpaceController::instance()->setSpace(id, data);
        members << QStringLiteral("(%1, %1, 'member%1')").arg(id);
    }
    QStringList devices;
    for (const quint32 id : spaceIDs)
        devices << QStringLiteral("(%1, %1, '%2')").arg(id).arg(QLatin1String(CSyncTestEvents::kMemberDevice));
    if (!m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES %1; "
                                          "INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES %2;")
                               .arg(members.join(QLatin1Char(',')), devices.join(QLatin1Char(',')))))
        return false;
    m_WatchDog->onStartUp();
    for (const quint32 id : spaceIDs)
        m_WatchDog->onActivateSpace(id);
    return true;
}

quint32 CSyncTestFixture::storeRow(AEvent* event)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    quint32 id = 0;
    if (!m_Rows->insertEventIn(event->getSpaceID(), bytes, id, 0, event->getCreatorDeviceId().toLatin1(), 1))
        return 0;
    event->setEventID(id);
    return id;
}

QString CSyncTestFixture::query(const QString& sql)
{
    QString output;
    m_Database.runSql(sql, &output);
    return output.trimmed();
}

int CSyncTestFixture::queryNumber(const QString& sql)
{
    QString output;
    if (!m_Database.runSql(sql, &output))
        return -2;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? -1 : lines.at(0).trimmed().toInt();
}

int CSyncTestFixture::rowStatus(quint32 eventID)
{
    return queryNumber(QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventin WHERE ID = %1").arg(eventID));
}

int CSyncTestFixture::outgoingRowCount(quint32 spaceID)
{
    return queryNumber(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout WHERE SpaceID = %1").arg(spaceID));
}

QString CSyncTestFixture::treeSnapshot() const
{
    QStringList entries;
    QDirIterator it(m_Base.path(), QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                 QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries.join(QLatin1Char('\n'));
}
