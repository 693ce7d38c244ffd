#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "CTestDatabase.h"
#include "CWatchDogFixture.h"

class AEvent;
class CDBFileSystemAPI;
class CWatchDog;

// What a synchronizer test runs against: its own database server, a module
// supervisor (stand-in modules) whose spaces are active and lockable, the
// space data of every space with a root folder of its own, and one member
// with the device CSyncTestEvents::kMemberDevice in every space.
class CSyncTestFixture
{
public:
    CSyncTestFixture();
    ~CSyncTestFixture();

    // Once per test binary, before anything reads the preferences.
    bool start();
    void stop();
    QString lastError() const { return m_Database.lastError(); }

    // Empty tables, fresh supervisor and space data for these spaces.
    bool setUpSpaces(const QList<quint32>& spaceIDs);
    QString rootOf(quint32 spaceID) const;
    // Stores the event as a waiting row and gives it the row's id.
    quint32 storeRow(AEvent* event);
    // The row's EventStatus, -1 when the row is gone.
    int rowStatus(quint32 eventID);
    int outgoingRowCount(quint32 spaceID);
    // What the statement prints, without the surrounding white space.
    QString query(const QString& sql);
    // Every entry below the folder that holds all space roots, with sizes.
    QString treeSnapshot() const;
    QString basePath() const { return m_Base.path(); }

    CWatchDog* watchDog() const { return m_WatchDog; }
    CTestDatabase& database() { return m_Database; }

private:
    int queryNumber(const QString& sql);

    CTestDatabase m_Database;
    CWatchDogFixture m_WatchDogFixture;
    CWatchDog* m_WatchDog = nullptr;
    QTemporaryDir m_Base;
    std::unique_ptr<CDBFileSystemAPI> m_Rows;
};
