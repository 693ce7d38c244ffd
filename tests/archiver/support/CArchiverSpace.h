#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiver.h"
#include "cryptography/CEncryptionSettings.h"

// A space folder of space 1 ("SPACE1") with its root row in the test's
// database, an archive folder of its own, and the queries the archiver tests
// read back.
class CArchiverSpace
{
public:
    static constexpr quint32 kSpaceID = 1;

    static QByteArray key() { return QByteArray(32, 'k'); }

    bool prepare(CTestDatabase& database)
    {
        QDir(m_Folder.path()).mkpath(QStringLiteral("space/.korvalune/.xchgIn"));
        QDir(m_Folder.path()).mkpath(QStringLiteral("space/.korvalune/.xchgOut"));
        QDir(m_Folder.path()).mkpath(QStringLiteral("archive"));
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"),
                                        m_Folder.path() + QStringLiteral("/archive/"));
        CArchiveManager::createArchiveFolders();
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("SPACE1");
        data.spaceKey = key();
        data.rootPath = root();
        CExternalSpaceController::instance()->setSpace(kSpaceID, data);
        CFSSpaceObserver::instance()->removeSpace(kSpaceID);
        CFSSpaceObserver::instance()->addSpace(kSpaceID, root());
        return database.clearTables() &&
               database.runSql(QStringLiteral(
                   "INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID) VALUES (1, 's', 'SPACE1');"
                   "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                   "CurrentVersionInFSID) VALUES (1, 1, '', '/', 1, 'R', 0, 4294967295);"));
    }

    QString root() const { return m_Folder.path() + QStringLiteral("/space/"); }
    QString absolute(const QString& relative) const { return root() + relative; }

    bool write(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(absolute(relative)).path());
        QFile file(absolute(relative));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // The content of a staged blob, decoded with the space key.
    static QByteArray decodeStaged(quint32 versionID, bool compressed)
    {
        const QString blob = CArchiveManager::getSpacePreArchivPath(kSpaceID, true, false) + QString::number(versionID);
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        const QString plain = blob + QStringLiteral(".plain");
        QFile::remove(plain);
        if (!converter.blobToFile(blob, plain, key(), compressed, true))
            return QByteArray("<not decodable>");
        QFile file(plain);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        QFile::remove(plain);
        return bytes;
    }

    static QString query(const CTestDatabase& database, const QString& sql)
    {
        QString out;
        database.runSql(sql, &out);
        return out.trimmed();
    }

private:
    QTemporaryDir m_Folder;
};

// The queues without the processors' threads, for tests that run a processor
// in their own thread.
class CQueuesOnly : public CArchiver
{
protected:
    bool startFSArchiver() override { return true; }
    bool startDelayedArchiver() override { return true; }
};

// What a processor emitted, by class code; every event is released at once.
struct TEventRecorder
{
    QList<int> m_Events;
    QList<int> m_HistoryEvents;

    template <class TSender>
    void listenTo(TSender* sender, QObject* context)
    {
        QObject::connect(sender, &TSender::newEvent, context, [this](AEvent* event) {
            m_Events << event->getClassType();
            IGuardedEmit::releaseConnection(event);
        });
        QObject::connect(sender, &TSender::newHistoryEvent, context, [this](AEvent* event) {
            m_HistoryEvents << event->getClassType();
            IGuardedEmit::releaseConnection(event);
        });
    }
};
