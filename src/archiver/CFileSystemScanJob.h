#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

// A request to compare one space with the database, or to read a directory
// moved into a space in as new entries. Travels by pointer through queued
// signals; every holder releases it once (IGuardedEmit).
class CFileSystemScanJob : public IGuardedEmit
{
public:
    enum TScanType : int
    {
        eEqualize = 1,
        eReadIn = 2
    };

    enum TJobCreator : int
    {
        ePeriodicTimer = 0,
        eArchiver = 1,
        eDelayedArchiver = 2,
        eSynchronizer = 3,
        eManualTrigger = 4,
        eInitialTrigger = 5
    };

    CFileSystemScanJob(int mode, int scanType, int jobCreator, const QString& scanDir, const QString& spacePath,
                       const QByteArray& spaceGlobalID, quint32 spaceID, bool scanAfterFailure);
    ~CFileSystemScanJob() override;

    // Every field copied, with a count of 1.
    CFileSystemScanJob* clone() const override;
    // Space, scan directory (letter case counts) and scan type; who asked and
    // why does not make two requests different.
    virtual bool operator==(const CFileSystemScanJob& other) const;

    // The text the worker logs for a creator value.
    static QString jobCreatorText(int jobCreator);

    int getMode() const { return m_Mode; }
    int getScanType() const { return m_ScanType; }
    int getJobCreator() const { return m_JobCreator; }
    const QString& getScanDir() const { return m_ScanDir; }
    const QString& getSpacePath() const { return m_SpacePath; }
    const QByteArray& getSpaceGlobalID() const { return m_SpaceGlobalID; }
    quint32 getSpaceID() const { return m_SpaceID; }
    bool getScanAfterFailure() const { return m_ScanAfterFailure; }

    // The jobs alive in the process.
    static int liveJobCount();

protected:
    CFileSystemScanJob(const CFileSystemScanJob& other);

public:
    int m_Mode;
    int m_ScanType;
    int m_JobCreator;
    QString m_ScanDir;
    QString m_SpacePath;
    QByteArray m_SpaceGlobalID;
    quint32 m_SpaceID;
    bool m_ScanAfterFailure;
};
