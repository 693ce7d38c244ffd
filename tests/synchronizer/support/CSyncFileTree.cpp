#include "CSyncFileTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "fsapi/CPathOperations.h"

namespace
{
// Rows and versions carry these times (milliseconds since 1970).
constexpr qint64 kCreated = 1700000000000;
constexpr qint64 kVersionCreated = 1700000100000;
} // namespace

CSyncFileTree::CSyncFileTree(CSyncTestFixture& fixture)
    : m_Fixture(fixture)
{
}

QString CSyncFileTree::root() const
{
    return m_Fixture.rootOf(1);
}

bool CSyncFileTree::reset(quint32 downloadContent)
{
    if (!m_Fixture.setUpSpaces({1}))
        return false;
    CExternalSpaceController::TSpaceData data;
    data.globalID = QStringLiteral("G1");
    data.rootPath = root();
    data.downloadContent = downloadContent;
    CExternalSpaceController::instance()->setSpace(1, data);
    CFSSpaceObserver::instance()->removeSpace(1);
    CFSSpaceObserver::instance()->addSpace(1, root());
    CGlobalData::instance()->setGlobalDeviceID(QLatin1String(kThisDevice));
    QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgIn"));
    QDir(root()).mkpath(QStringLiteral(".korvalune/.xchgOut"));
    return m_Fixture.database().runSql(
        QStringLiteral("INSERT INTO kl2.tbl_device (SpaceID, UserID, GlobalID) VALUES (1, 1, '%1');"
                       "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                       "CurrentVersionInFSID) VALUES (1, 1, '', '/', 1, 'ROOT1', 0, 4294967295);")
            .arg(QLatin1String(kThisDevice)));
}

bool CSyncFileTree::addFolder(quint32 id, const QString& path, const QString& name, const QString& globalID,
                              bool trashed, bool onDisk)
{
    if (onDisk && !trashed && !QDir().mkpath(root() + path.mid(1) + name))
        return false;
    return m_Fixture.database().runSql(
        QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, CreatorID, Path, Name, Flags, GlobalID, NameConfirmed, "
                       "CurrentVersionInFSID, TrashTime, Created) VALUES (%1, 1, '%2', '%3', '%4', %5, '%6', 0, %7, "
                       "%8, %9)")
            .arg(id)
            .arg(QLatin1String(CSyncTestEvents::kMemberDevice), path, name)
            .arg(trashed ? 3 : 1)
            .arg(globalID, trashed || !onDisk ? QStringLiteral("NULL") : QStringLiteral("4294967295"),
                 trashed ? QStringLiteral("5000") : QStringLiteral("NULL"))
            .arg(kCreated));
}

bool CSyncFileTree::addFile(quint32 id, const QString& path, const QString& name, const QString& globalID,
                            bool contentOnDisk, bool trashed, int nameConfirmed, bool archived, bool versionDeleted)
{
    const quint32 versionID = id + 100;
    if (!trashed) {
        const QString folder = root() + path.mid(1);
        QFile file(folder + (contentOnDisk ? name : name + QStringLiteral(".korvalune")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (contentOnDisk)
            file.write("12345");
        file.close();
        if (contentOnDisk) {
            // The recorded version's time, as the exchange leaves it.
            if (!file.open(QIODevice::ReadWrite)
                || !file.setFileTime(QDateTime::fromMSecsSinceEpoch(kVersionCreated, Qt::UTC),
                                     QFileDevice::FileModificationTime))
                return false;
        }
    }
    const int versionFlags = 4 | (archived ? 8 : 0) | (versionDeleted ? 2 : 0);
    return m_Fixture.database().runSql(
        QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, CreatorID, Path, Name, Flags, GlobalID, NameConfirmed, "
                       "CurrentVersionID, CurrentVersionInFSID, TrashTime, Created) VALUES (%1, 1, '%2', '%3', '%4', "
                       "%5, '%6', %7, %8, %9, %10, %11);"
                       "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, "
                       "Fingerprint) VALUES (%8, 1, %1, 'V%6', 1, %12, 5, %13, 'fp');")
            .arg(id)
            .arg(QLatin1String(CSyncTestEvents::kMemberDevice), path, name)
            .arg(trashed ? 2 : 0)
            .arg(globalID)
            .arg(nameConfirmed)
            .arg(versionID)
            .arg(contentOnDisk && !trashed ? QString::number(versionID) : QStringLiteral("NULL"),
                 trashed ? QStringLiteral("5000") : QStringLiteral("NULL"))
            .arg(kCreated)
            .arg(versionFlags)
            .arg(kVersionCreated));
}

QStringList CSyncFileTree::disk() const
{
    QStringList entries;
    const QString base = root();
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QLatin1Char('/') + it.filePath().mid(base.size());
        if (relative.startsWith(QStringLiteral("/.korvalune")))
            continue;
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/')
                                          : relative + QLatin1Char(' ') + QString::number(it.fileInfo().size()));
    }
    entries.sort();
    return entries;
}

QString CSyncFileTree::row(const QString& globalID) const
{
    QString out;
    m_Fixture.database().runSql(
        QStringLiteral("SELECT CONCAT(Path, '|', Name, '|', IF(Flags & 2, 'T', '-'), '|', "
                       "IFNULL(CurrentVersionInFSID, 'NULL'), '|', NameConfirmed) FROM kl2.tbl_file WHERE SpaceID = 1 "
                       "AND GlobalID = '%1'")
            .arg(globalID),
        &out);
    return out.trimmed();
}

QStringList CSyncFileTree::rows() const
{
    QString out;
    m_Fixture.database().runSql(
        QStringLiteral("SELECT CONCAT(Path, '|', Name, '|', IF(Flags & 2, 'T', '-'), '|', "
                       "IFNULL(CurrentVersionInFSID, 'NULL'), '|', NameConfirmed) FROM kl2.tbl_file WHERE SpaceID = 1 "
                       "AND ID > 1 ORDER BY ID"),
        &out);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CSyncFileTree::finish(CEventsFile* event, const QString& fileGlobalID, const QString& path,
                           const QString& name, quint8 creatorType, const QString& device)
{
    event->setSpaceID(1);
    event->setGlobalSpaceID(QStringLiteral("G1"));
    event->setFileId(fileGlobalID);
    event->setCreatorType(creatorType);
    event->setCreatorDeviceId(device.isEmpty() ? QLatin1String(CSyncTestEvents::kMemberDevice) : device);
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    event->setFileInfo(info);
    m_Fixture.storeRow(event);
}
