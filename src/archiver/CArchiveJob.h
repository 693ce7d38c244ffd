#pragma once

#include <QAtomicInt>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

// One local change of a space that has to be recorded: a directory or file
// created, moved into the space, deleted, renamed, moved, moved and renamed,
// or a new version of a file. Jobs travel between threads by pointer and are
// released by every holder (IGuardedEmit).
class CArchiveJob : public IGuardedEmit
{
public:
    // The same numbers as the kinds of file-system notification.
    enum TJobType : qint32
    {
        eInvalid = 0,
        eCreateDirectory = 1,
        eCreateMovedDirectory = 2,
        eModifyDirectory = 3,
        eDeleteDirectory = 4,
        eRenameDirectory = 5,
        eMoveDirectory = 6,
        eMoveAndRenameDirectory = 7,
        eCreateFile = 8,
        eModifyFile = 9,
        eDeleteFile = 10,
        eRenameFile = 11,
        eMoveFile = 12,
        eMoveAndRenameFile = 13
    };

    CArchiveJob(quint32 creator, TJobType type, quint32 spaceID, quint64 sourceFSID, quint64 targetFSID, bool force,
                const QString& sourcePath, const QString& targetPath, const QString& sourceName,
                const QString& targetName, const QDateTime& created, const QDateTime& lastModified,
                const QDateTime& timeStamp, qint64 size, quint32 fileID, const QDateTime& delayedCreated,
                const QDateTime& delayedLastModified, qint64 delayedSize, const QDateTime& dueTime,
                quint32 delayCount, bool isScanAfterFailure);
    ~CArchiveJob() override;

    // A copy of every field, the delay state included, with a count of 1.
    CArchiveJob* clone() const override;
    virtual bool operator==(const CArchiveJob& other) const;
    virtual bool operator<(const CArchiveJob& other) const;
    virtual QString toString() const;

    static CArchiveJob* createDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                           const QString& name, const QDateTime& created);
    static CArchiveJob* createCreateMovedDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                      const QString& path, const QString& name,
                                                      const QDateTime& created);
    static CArchiveJob* createDeleteDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                                 const QString& name, const QDateTime& deleted);
    static CArchiveJob* createRenameDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                                 const QString& oldName, const QString& newName);
    static CArchiveJob* createMoveDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& oldPath,
                                               const QString& newPath, const QString& name);
    static CArchiveJob* createMoveAndRenameDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                        const QString& oldPath, const QString& newPath,
                                                        const QString& oldName, const QString& newName);
    static CArchiveJob* createFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                      const QString& name, const QDateTime& created, qint64 size);
    static CArchiveJob* createModifyFileJob(quint32 spaceID, quint64 oldFSID, quint32 creator, const QString& path,
                                            const QString& name, quint64 newFSID, qint64 size,
                                            const QDateTime& created);
    static CArchiveJob* createDeleteFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                            const QString& name, const QDateTime& deleted);
    static CArchiveJob* createRenameFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                            const QString& oldName, const QString& newName);
    static CArchiveJob* createMoveFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& oldPath,
                                          const QString& newPath, const QString& name);
    static CArchiveJob* createMoveAndRenameFileJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                   const QString& oldPath, const QString& newPath,
                                                   const QString& oldName, const QString& newName);

    // The order of a sort of create-directory or delete-directory jobs by
    // their folder paths, letter case ignored; every other pair is unordered.
    static bool pathSortLessThan(const CArchiveJob* a, const CArchiveJob* b);
    static void truncateMilliseconds(QDateTime& time);
    // The jobs alive in the process.
    static int liveJobCount();
    static QString typeText(qint32 type);

    bool isCreateJob() const;
    bool isDeleteJob() const;
    bool isMoveAndOrRenameJob() const;
    bool isDir() const;

    // Converts the job in place to the given type made by the given creator.
    // The type and the creator change also when the fields cannot follow
    // (logged), so that the caller goes on with the type it asked for.
    CArchiveJob* toJob(TJobType type, quint32 creator);

    void setDelayed(const QDateTime& dueTime);

    quint32 getCreator() const { return m_Creator; }
    TJobType getType() const { return m_Type; }
    quint32 getSpaceID() const { return m_SpaceID; }
    quint64 getSourceFSID() const { return m_SourceFSID; }
    quint64 getTargetFSID() const { return m_TargetFSID; }
    bool getForce() const { return m_Force; }
    const QString& getSourcePath() const { return m_SourcePath; }
    const QString& getTargetPath() const { return m_TargetPath; }
    const QString& getSourceName() const { return m_SourceName; }
    const QString& getTargetName() const { return m_TargetName; }
    QDateTime getCreated() const { return m_Created; }
    QDateTime getLastModified() const { return m_LastModified; }
    QDateTime getTimeStamp() const { return m_TimeStamp; }
    qint64 getSize() const { return m_Size; }
    quint32 getFileID() const { return m_FileID; }
    QDateTime getDelayedCreated() const { return m_DelayedCreated; }
    QDateTime getDelayedLastModified() const { return m_DelayedLastModified; }
    qint64 getDelayedSize() const { return m_DelayedSize; }
    QDateTime getDueTime() const { return m_DueTime; }
    quint32 getDelayCount() const { return m_DelayCount; }
    bool getIsScanAfterFailure() const { return m_IsScanAfterFailure; }

    void setForce(bool force) { m_Force = force; }
    void setIsScanAfterFailure(bool isScanAfterFailure) { m_IsScanAfterFailure = isScanAfterFailure; }
    void setFileID(quint32 fileID) { m_FileID = fileID; }
    void setTargetFSID(quint64 fsID) { m_TargetFSID = fsID; }
    void setTargetName(const QString& name) { m_TargetName = name; }
    void setCreated(const QDateTime& created) { m_Created = created; }
    void setLastModified(const QDateTime& lastModified) { m_LastModified = lastModified; }
    void setSize(qint64 size) { m_Size = size; }
    void setDueTime(const QDateTime& dueTime) { m_DueTime = dueTime; }
    void setDelayCount(quint32 delayCount) { m_DelayCount = delayCount; }

protected:
    CArchiveJob(const CArchiveJob& other);

private:
    // A job of the given type whose fields not named here are empty or 0.
    static CArchiveJob* make(TJobType type, quint32 spaceID, quint32 creator);

    bool toCreateDirectoryJob();
    bool toCreateMovedDirectoryJob();
    bool toDeleteDirectoryJob();
    bool toRenameDirectoryJob();
    bool toMoveDirectoryJob();
    bool toMoveAndRenameDirectoryJob();
    bool toCreateFileJob();
    bool toCreateFileVersionJob();
    bool toDeleteFileJob();
    bool toRenameFileJob();
    bool toMoveFileJob();
    bool toMoveAndRenameFileJob();
    bool notImplemented() const;
    // The target becomes the source and the target is emptied.
    void targetToSource();
    void clearSource();
    void clearTarget();

    quint32 m_Creator;
    TJobType m_Type;
    quint32 m_SpaceID;
    quint64 m_SourceFSID;
    quint64 m_TargetFSID;
    bool m_Force;
    QString m_SourcePath;
    QString m_TargetPath;
    QString m_SourceName;
    QString m_TargetName;
    QDateTime m_Created;
    QDateTime m_LastModified;
    QDateTime m_TimeStamp;
    qint64 m_Size;
    quint32 m_FileID;
    QDateTime m_DelayedCreated;
    QDateTime m_DelayedLastModified;
    qint64 m_DelayedSize;
    QDateTime m_DueTime;
    quint32 m_DelayCount;
    bool m_IsScanAfterFailure;

    static QAtomicInt s_LiveJobs;
};
