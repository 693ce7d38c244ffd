#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>

// The places of the local archive. Every module finds its folders here and
// builds no archive path of its own. The folder getters answer from the paths
// remembered by createArchiveFolders() once it has run, so that a changed base
// setting takes effect only with the next layout (after a move of the archive).
class CArchiveManager
{
public:
    // The cache bound starts from the stored settings.
    CArchiveManager();

    // The cache sizes offered to the user in bytes, -1 standing for unlimited.
    static QList<qint64> getArchiveSizeChoices();

    // The cache bound is read by the clean-up in the worker thread while the
    // settings panel writes it, hence atomic; the setters also store it.
    qint64 getCacheSizeLimit() const { return m_ArchiveCacheSize; }
    void setCacheSizeLimit(qint64 bytes);
    bool isCacheEnabled() const { return m_ArchiveCacheEnabled; }
    void setCacheEnabled(bool enabled);

    // The base setting, else the data folder, which then becomes the setting.
    // Always ends with "/": a base typed without it would put the archive
    // folders beside the base instead of inside it.
    static QString getArchiveBasePath(bool create);

    static QString getArchivPath(bool absolute, bool create);
    static QString getPreArchivPath(bool absolute, bool create);
    static QString getTempPath(bool absolute, bool create);
    static QString getUpdatePath(bool absolute, bool create);
    static QString getPublishPath(bool absolute, bool create);
    static QString getRestoredVersionsPath(bool absolute, bool create);
    // Where folders that resisted deletion wait for the next start, which empties it.
    static QString getToDeletePath(bool absolute, bool create);
    // Decrypted copies made for comparisons land here: owner-only, because
    // they are plain content of the spaces.
    static QString getTmpComparePath(bool absolute, bool create);

    // The staging folder of one space's new versions, named by its local id.
    static QString getSpacePreArchivPath(quint32 spaceID, bool absolute, bool create);

    // The folder of one blob: the space's global id, then the first two
    // characters of the blob name, both upper case. Both come from other
    // members; callers check them with CSafePathComponent before they join
    // the blob name (see blobExistsInArchive).
    static QString getBlobPath(const QString& globalSpaceID, const QString& blobName, bool absolute, bool create);

    // Forgets the remembered folders and makes the whole layout under the
    // current base, remembering each folder.
    static void createArchiveFolders();

    // Points `fileInfo` at the blob's place in the space's archive folder and
    // answers whether the blob is there. A blob name that is no single safe path
    // component (it comes from another member) is refused and names no place.
    static bool blobExistsInArchive(quint32 spaceID, const QByteArray& blobName, QFileInfo& fileInfo);

private:
    std::atomic<qint64> m_ArchiveCacheSize{524288000};
    std::atomic<bool> m_ArchiveCacheEnabled{true};

    enum EFolder
    {
        eArchiv = 0,
        ePreArchiv,
        eTemp,
        eUpdate,
        ePublish,
        eRestoredVersions,
        eToDelete,
        eTmpCompare,
        eFolderCount
    };

    static QString relativeName(EFolder kind);
    static QString folder(EFolder kind, bool absolute, bool create);
    static QString withSlash(const QString& path);
    static void makeFolder(const QString& path);
};
