#pragma once

#include <QObject>

class QWidget;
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

signals:
    void doChangeLogLevel(quint32 level);
    // The end of the run: the module supervisor takes the modules down.
    void doEnd();

public slots:
    void onLogLevelChanged(quint32 level);

private:
    QWidget* m_MainForm;
    bool m_ShowSplash;
    bool m_CoreStarted = false;
    bool m_Ended = false;
    quint32 m_LogLevel = 0;
};
