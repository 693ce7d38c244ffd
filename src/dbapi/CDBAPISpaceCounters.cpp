// CDBAPI: the number and total size of the live and of the trashed files of a
// space, kept as space meta values and recomputed when the number changed.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBSpaceMetaEntry.h"

namespace
{
const char* const s_InternalType = "KL2_INTERNAL";

struct TCounterNames
{
    const char* count;
    const char* size;
};

const TCounterNames s_LiveFiles = {"SPACE_FILE_COUNT", "SPACE_SUM_FILESYSTEM"};
const TCounterNames s_TrashedFiles = {"SPACE_DELETED_FILE_COUNT", "SPACE_DELETED_SUM_FILESIZE"};

CDBSpaceMetaEntry counterEntry(quint32 spaceID, const char* name, const QString& value)
{
    CDBSpaceMetaEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_Type = QByteArray(s_InternalType);
    entry.m_Name = QByteArray(name);
    entry.m_Value = value;
    return entry;
}
} // namespace

// The stored pair is written count first, size second, and only together, so
// that a stored count always belongs to the stored size.
template <class TCount, class TSum>
static bool refreshSpaceCounters(CDBAPI& api, quint32 spaceID, const TCounterNames& names, TCount countFiles,
                                 TSum sumSizes, quint32& fileCount, quint64& size)
{
    const QString type = QLatin1String(s_InternalType);
    QString stored;
    fileCount = api.getSpaceMetaEntryValue(spaceID, type, QLatin1String(names.count), stored) ? stored.toUInt() : 0;
    size = 0;
    const quint32 current = static_cast<quint32>(qMax(0, (api.*countFiles)(spaceID)));
    if (current == fileCount) {
        if (api.getSpaceMetaEntryValue(spaceID, type, QLatin1String(names.size), stored)) {
            size = stored.toULongLong();
            return true;
        }
    } else {
        api.updateSpaceMetaEntry(counterEntry(spaceID, names.count, QString::number(current)));
        fileCount = current;
        size = (api.*sumSizes)(spaceID);
    }
    api.updateSpaceMetaEntry(counterEntry(spaceID, names.size, QString::number(size)));
    return true;
}

bool CDBAPI::getSpaceDetails(quint32 spaceID, quint32& fileCount, quint64& size)
{
    return refreshSpaceCounters(*this, spaceID, s_LiveFiles, &CDBAPI::getSpaceFileCount, &CDBAPI::sumFileSystemSize,
                                fileCount, size);
}

bool CDBAPI::getSpaceTrashDetails(quint32 spaceID, quint32& fileCount, quint64& size)
{
    return refreshSpaceCounters(*this, spaceID, s_TrashedFiles, &CDBAPI::getSpaceDeletedFileCount,
                                &CDBAPI::sumSpaceDeletedFileSize, fileCount, size);
}
