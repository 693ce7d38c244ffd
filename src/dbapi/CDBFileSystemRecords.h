#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "misc/CNameEquality.h"

// The fixed conversions of the file-tree rows: how the operations put names,
// times and flag bits into the row records (CDBFileEntryInfo, CDBVersionEntry).
namespace FileSystemRecords
{
// The file info of an incoming event; an event without one names nothing
// (null texts), which the name check refuses.
inline const CEventFileInfo& infoOf(const AEvent* event)
{
    static const CEventFileInfo empty;
    const CEventFileInfo* info = event->getFileInfo();
    return info ? *info : empty;
}

// The file information of an event that names only a place.
inline CEventFileInfo* placeInfo(const QString& path, const QString& name)
{
    auto* info = new CEventFileInfo();
    info->setFilePath(path);
    info->setFileName(name);
    return info;
}

// The file information of a version the archiver stores here: always compressed.
inline CEventFileInfo* versionInfo(const QString& path, const QString& name, const QDateTime& fileTimeStamp,
                                   const QDateTime& modificationTimeStamp, qint64 size)
{
    auto* info = placeInfo(path, name);
    info->setFileTimeStamp(fileTimeStamp);
    info->setModificationTimeStamp(modificationTimeStamp);
    info->setFileSize(size);
    info->setCompressed(true);
    return info;
}

// A null text is stored as the empty one: the root row's Path is '' and a
// place is always compared with a text, never with NULL.
inline QString text(const QString& value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Milliseconds since 1970 in UTC as a double, the 64-bit count (times before
// 1970 and after 2106 included); an invalid time is NULL.
inline QVariant msecs(const QDateTime& time)
{
    if (!time.isValid())
        return QVariant(QVariant::Double);
    return QVariant(static_cast<double>(time.toMSecsSinceEpoch()));
}

inline quint32 fileFlags(bool directory, bool trashed, bool conflicted)
{
    return (directory ? 1u : 0u) | (trashed ? 2u : 0u) | (conflicted ? 4u : 0u);
}

inline quint32 versionFlags(bool deleted, bool compressed, bool archived, bool corrupted)
{
    return (deleted ? 2u : 0u) | (compressed ? 4u : 0u) | (archived ? 8u : 0u) | (corrupted ? 16u : 0u);
}

// The key of a row change by local id.
inline CDBFileEntryInfo rowKey(quint32 spaceID, quint32 id)
{
    CDBFileEntryInfo key;
    key.m_SpaceID = spaceID;
    key.m_ID = id;
    return key;
}

// The value of a row change: the new place.
inline CDBFileEntryInfo place(quint32 spaceID, const QString& path, const QString& name)
{
    CDBFileEntryInfo value;
    value.m_SpaceID = spaceID;
    value.m_Path = text(path);
    value.m_Name = text(name);
    return value;
}

// One name to the database's collation, so that a rename between two of its
// spellings is not taken for a clash with the entry itself.
inline bool sameToTheDatabase(const QString& a, const QString& b)
{
    return CNameEquality::same(a, b);
}

// The mark of a directory that stands on the disk.
constexpr quint32 kDirectoryOnDisk = 4294967295u;
} // namespace FileSystemRecords
