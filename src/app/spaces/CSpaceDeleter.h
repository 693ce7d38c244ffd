#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

#include "core/ISpaceDeleter.h"

class CDBAPI;
class IFSOperations;

// Removes everything a space left on this device: its staging and transfer
// folders, the folder icon, the link in the default spaces folder, the space
// folder or only its meta folder, its folder in the version archive and its
// database rows (or, instead of the rows, hands back the depot URL so that
// the caller removes the space there as well).
//
// prepareDelete runs on the caller's (GUI) thread, deleteSpace on a
// CSpaceDeleterThread. No failure ends a run early; each step logs its own.
// Only folders of this space are ever removed: a space that the space model
// no longer knows, an unsafe global id or a root that names no space folder
// skips the steps that would need them.
class CSpaceDeleter : public QObject, public ISpaceDeleter
{
    Q_OBJECT

public:
    // What the user is asked when other installations still use the folder.
    enum EQuestion
    {
        // "Delete the folder anyway?" Yes: true.
        eAskDeleteFolder,
        // Only told that the folder stays.
        eInformFolderStays
    };
    // The program's GUI installs the boxes; without them nobody is asked and
    // the folder stays.
    typedef std::function<bool(EQuestion)> TUserQuestions;
    static void setUserQuestions(const TUserQuestions& questions);

    // The steps of a run, in their order, as progress reports them.
    enum EStep
    {
        ePrearchive,
        eTransferIn,
        eTransferOut,
        eSpaceIcon,
        eSymbolicLink,
        eSpaceFolder,
        eArchive,
        eDatabase,
        eStepCount
    };

    CSpaceDeleter();
    ~CSpaceDeleter() override;

    QObject* getQObject() override { return this; }
    void prepareDelete(quint32 spaceID, const QString& spaceName, const QString& globalSpaceID,
                       const QString& spaceRootPath, bool deleteFolder, bool deleteArchive, bool deleteOnServer,
                       bool deleteDBRows) override;
    void requestStop() override;
    bool isStopRequested() const { return m_StopRequested.loadAcquire() != 0; }

    void checkCookieFile();
    void deleteSpace();
    void resetDBConnection();

    // For tests: the disk is reached through these operations (taken over).
    void setFileOperations(IFSOperations* operations);

    // The removal steps; each answers true when the folder is gone, was not
    // there, or was moved aside for deletion at the next start.
    bool deleteSpaceInPrearchive(quint32 spaceID);
    bool deleteSpaceInTransferIn(quint32 spaceID);
    bool deleteSpaceInTransferOut(quint32 spaceID);
    bool deleteLocalXChangeFolder(const QString& spaceRootPath);
    bool deleteSpaceInFS(const QString& path);
    bool deleteFolderShortcut(const QString& path);
    bool deleteShellLink(const QString& path);
    bool deleteSpaceInDB(quint32 spaceID);
    bool moveDirForDelayedDelete(const QString& path);
    bool deleteSymbolicLink(const QString& path);

    // The checks that keep a run inside the space's own folders.
    static bool isSpaceFolderPath(const QString& spaceRootPath);
    static QString archiveFolderOf(const QString& globalSpaceID);
    static QString delayedDeleteTargetOf(const QString& spaceName);

public slots:
    void cleanUpFolderToDelete();

signals:
    void finished(quint32 spaceID, quint32 result, QString spaceName, QString url);
    void doSpacesChanged();
    // Before each step: the step about to run and the number of steps.
    void progress(quint32 spaceID, int step, int steps);
    // The run ended before `step` because a stop was requested.
    void stopped(quint32 spaceID, QString spaceName, int step);

private:
    CDBAPI* getDBAPI();
    IFSOperations* getFileOperations();
    // Emits progress; false when the run is to stop before this step.
    bool beginStep(EStep step);
    bool removeFolder(const char* operation, const QString& path, bool logPath, quint32 attributes);
    bool resetSpaceIcon(const QString& spaceRootPath);
    void removeSpaceLink(const QString& spaceRootPath);
    // The steps on disk; false when stopped.
    bool runFileSteps(bool& outcome);

    QMutex m_Mutex;
    CDBAPI* m_DBAPI = nullptr;
    IFSOperations* m_FileOperations = nullptr;
    quint32 m_SpaceID = 0;
    bool m_DeleteArchive = false;
    bool m_DeleteFolder = false;
    bool m_DeleteOnServer = false;
    bool m_DeleteDBRows = false;
    QString m_SpaceName;
    bool m_FolderUsedByOthers = false;
    QString m_GlobalSpaceID;
    QString m_SpaceRootPath;
    QAtomicInt m_StopRequested;
    int m_StoppedAt = -1;
};
