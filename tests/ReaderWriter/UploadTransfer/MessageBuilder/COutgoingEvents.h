#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include "CDBTestHelpers.h"
#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBAPI.h"

// Outgoing events of one space as the archiver leaves them: rows in the
// outgoing table, and for new files their rows and the content waiting in
// the pre-archive. Every event is known by the file name it carries.
class COutgoingEvents
{
public:
    COutgoingEvents(CTestDatabase& database, CDBAPI& api, quint32 spaceID, const QString& device)
        : m_Database(database)
        , m_API(api)
        , m_SpaceID(spaceID)
        , m_Device(device)
    {
    }

    // The space's root folder, the parent of every new file.
    bool addRoot()
    {
        if (!m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name, GlobalID) VALUES (%1, '', "
                                              "'/', 'ROOT%1')")
                                   .arg(m_SpaceID)))
            return false;
        m_Root = single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = 'ROOT%1'").arg(m_SpaceID))
                     .toUInt();
        return m_Root != 0;
    }

    void addDeleted(const QString& name)
    {
        auto* event = new CEventFileDeleted();
        event->setCreatorDeviceId(m_Device);
        event->setLocalID(m_Root);
        event->setFileInfo(info(name, 0));
        insertRow(event);
    }

    // A new file with its first version whose content waits in the pre-archive.
    void addFirstFile(const QString& name, int size)
    {
        m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Name, Path) VALUES (%1, '%2', '/%2')")
                              .arg(m_SpaceID)
                              .arg(name));
        const quint32 file =
            single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE Name = '%1'").arg(name)).toUInt();
        m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_version (SpaceID, FileID, Size) VALUES (%1, %2, %3)")
                              .arg(m_SpaceID)
                              .arg(file)
                              .arg(size));
        const quint32 version =
            single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_version WHERE FileID = %1").arg(file)).toUInt();
        QByteArray content(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            content[i] = char(QRandomGenerator::global()->bounded(256));
        QFile staged(CArchiveManager::getSpacePreArchivPath(m_SpaceID, true, true) + QString::number(version));
        if (!staged.open(QIODevice::WriteOnly) || staged.write(content) != size)
            qFatal("staging file not written");
        m_Staged.insert(name, content);
        auto* event = new CEventFirstFileCreated();
        event->setCreatorDeviceId(m_Device);
        event->setLocalID(file);
        event->setRelatedVersionLocalID(version);
        event->setParentLocalID(m_Root);
        event->setFileInfo(info(name, size));
        insertRow(event);
    }

    // Content staged per new file, by its name.
    QMap<QString, QByteArray> m_Staged;

private:
    static CEventFileInfo* info(const QString& name, qint64 size)
    {
        auto* info = new CEventFileInfo();
        info->setFileName(name);
        info->setArchiveSizeInBytes(size);
        info->setArchiveSize(qint64(CMessageBuilder::kibOfBytes(size)));
        return info;
    }

    void insertRow(AEvent* event)
    {
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        IGuardedEmit::releaseConnection(event);
        quint32 id = 0;
        if (!m_API.insertEventOut(m_SpaceID, bytes, id, 1))
            qFatal("outgoing row not stored");
    }

    CTestDatabase& m_Database;
    CDBAPI& m_API;
    quint32 m_SpaceID;
    QString m_Device;
    quint32 m_Root = 0;
};
