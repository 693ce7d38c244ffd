#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;
class CBasicThread;
class ISpaceDeleter;
class CFileModelController;
class CSpaceController;
class CUserModelController;
class CVersionModelController;
class CHistoryModelController;

// The one object between the user interface and the rest of the system.
//
// This build holds the part of it that the start and the end of a run need:
// it wires itself to the module supervisor and queues the supervisor's start,
// starts its own work once the event loop runs, stops the registration-server
// threads and, at the end of the run, has the supervisor take the modules down.
class CCore : public QObject
{
    Q_OBJECT

public:
    CCore(QWidget* mainForm, bool showSplash, CFileModelController* fileModelController,
          CSpaceController* spaceController, CUserModelController* userModelController,
          CVersionModelController* versionModelController, CHistoryModelController* historyModelController);
    ~CCore() override;

    void startCore();
    void stopRegServerThreads();
    // The registered user and device against the database.
    bool UserAndDeviceConsistencyCheck();

    bool isCoreStarted() const { return m_CoreStarted; }
    quint32 getLogLevel() const { return m_LogLevel; }

    // Removes the space from this device on a thread of its own (the flags
    // choose what goes); false when the program has no deleter or a deletion
    // of the space runs already. Starting a stopped deletion again resumes it.
    bool startSpaceDeletion(quint32 spaceID, const QString& spaceName, const QString& globalSpaceID,
                            const QString& spaceRootPath, bool deleteFolder, bool deleteArchive, bool deleteOnServer,
                            bool deleteDBRows);
    // The running deletion of the space ends before its next step; false when none runs.
    bool stopSpaceDeletion(quint32 spaceID);
    bool isSpaceDeletionRunning(quint32 spaceID) const { return m_Deletions.contains(spaceID); }

signals:
    void doChangeLogLevel(quint32 level);
    // A deletion ended: the result of its last step (0 or 1) or a depot code
    // (4711 dav, 4712 davs, 4211 other) with the depot URL, which asks for the
    // removal of the space from its depot as well.
    void doSpaceDeleteFinished(quint32 spaceID, quint32 result, QString spaceName, QString url);
    void doSpaceDeleteProgress(quint32 spaceID, int step, int steps);
    void doSpaceDeleteStopped(quint32 spaceID, QString spaceName, int step);
    // The end of the run: the module supervisor takes the modules down.
    void doEnd();

public slots:
    void onLogLevelChanged(quint32 level);
    void onSpaceDeleteFinished(quint32 spaceID, quint32 result, QString spaceName, QString url);

private:
    QWidget* m_MainForm;
    bool m_ShowSplash;
    bool m_CoreStarted = false;
    bool m_Ended = false;
    quint32 m_LogLevel = 0;
    struct TDeletion
    {
        ISpaceDeleter* deleter = nullptr;
        CBasicThread* thread = nullptr;
    };
    QHash<quint32, TDeletion> m_Deletions;
};
