#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <atomic>

class IFSOperations;

// Moves the archive folders from one base folder to another. The move is all
// or nothing: until every folder has reached the target nothing is deleted at
// the source, and a stopped or failed move puts back what it had renamed and
// removes what it had copied, so that the stored archive location (which the
// caller switches only on success) and the files keep agreeing.
//
// A move to a new location also survives the end of the process at any
// moment: before the first file moves, a journal names both folders and what
// the target held already; the new location is saved to disk, after every
// file there is, before anything is deleted at the source. At the next start
// completeInterruptedMove finishes a move whose location was switched and
// puts back one whose location was not.
class CArchiveMover : public QObject
{
    Q_OBJECT

public:
    // The folder kinds carried by the progress signals, in the order of the move.
    enum EFolderType : quint32
    {
        eArchive = 1,
        ePreArchive,
        eTempCompare,
        eRestoredVersions,
        eToDelete,
        ePublish
    };

    explicit CArchiveMover(IFSOperations& fs, QObject* parent = nullptr);

    // Empty text when the move may run; else why not. Equal folders or one
    // inside the other would have the final clean-up delete the archive itself.
    static QString refusalReason(const QString& sourceBase, const QString& targetBase);

    // True only when every folder reached the target and the sources are gone.
    bool moveArchive(const QString& sourceBase, const QString& targetBase);

    // Moves the archive from its current base folder to the target and, only
    // when every folder arrived, records the target as the archive's base
    // and makes the layout there.
    bool moveArchiveTo(const QString& targetBase);

    // Run before the archive is used at start-up. True when no move was cut
    // short, or the one that was is now finished or undone.
    static bool completeInterruptedMove(IFSOperations& fs);
    static QString journalPath();

    // Safe from any thread; the running move winds back at its next file.
    void requestStop() { m_StopRequested = true; }
    bool isStopRequested() const { return m_StopRequested; }

signals:
    void scanArchiveStarted(quint32 folderType);
    void scanArchiveFinished(quint32 folderType);
    void moveArchiveStarted(quint32 folderType, qint64 bytes);
    void moveArchiveProgress(quint32 folderType, quint32 count, quint32 position, qint64 bytes);
    void moveArchiveFinished(quint32 folderType, qint64 bytes);

private:
    struct TDoneFile
    {
        QString source;
        QString target;
        bool renamed; // else copied: the source copy is still in place
    };

    struct TFolder
    {
        quint32 type;
        QString source;
        QString target;
        bool targetExisted;
    };

    // Moves every folder; on failure winds back. Sources stay in place.
    bool transferAll(const QString& source, const QString& target);
    bool movePath(const TFolder& folder);
    bool transferFile(const QString& source, const QString& target, qint64 size, bool& renamed);
    // True when every file is back at its source.
    bool windBack();
    void removeSources();
    static QString cleaned(const QString& path);

    IFSOperations& m_FS;
    std::atomic<bool> m_StopRequested{false};
    QVector<TFolder> m_Folders;
    QVector<TDoneFile> m_Done;
    // Folders at the target that received entries, written to disk before
    // the move counts as done.
    QStringList m_TargetFolders;
    bool m_LeftAtTarget = false;
};
