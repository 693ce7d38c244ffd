#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

// The places of the local archive, as far as the transfer side needs them: the
// archive folder below the base folder, and the folder of one blob (the space's
// global id, then the first two characters of the blob name, both upper case).
class CArchiveManager
{
public:
    static QString getArchiveBasePath(bool create);
    static QString getArchivPath(bool absolute, bool create);
    // The staging folder of one space's new versions.
    static QString getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create);
    // Where folders that resisted deletion wait for the next start, which empties it.
    static QString getToDeletePath(bool absolute, bool create);
    // Where downloads grow until they are complete.
    static QString getTempPath(bool absolute, bool create);
    // Where published versions wait for their upload.
    static QString getPublishPath(bool absolute, bool create);
    static QString getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create);

    // Points `fileInfo` at the blob's place in the space's archive folder and
    // answers whether the blob is there. A blob name that is no single safe path
    // component (it comes from another member) is refused and names no place.
    static bool blobExistsInArchive(quint32 spaceID, const QByteArray& blobName, QFileInfo& fileInfo);
};
