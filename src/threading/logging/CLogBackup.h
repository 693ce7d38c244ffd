#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include "IniFile/CZipper.h"

// Packs the logs of the previous run (the folder "logs_old") into one
// time-stamped archive in the log backup folder, deletes that folder and keeps
// only the newest archives. Runs once per start on CLogBackupThread and stops
// between steps, and inside the zipping, when asked to.
class CLogBackup : public QObject
{
    Q_OBJECT

public:
    CLogBackup(const QString& sourcePath, const QString& backupPath, const QString& archiveName,
               unsigned int maxBackups);
    ~CLogBackup() override;

    bool processBackup();
    bool processBackup(const QString& sourcePath, const QString& backupPath, const QString& archiveName,
                       unsigned int maxBackups);

    void setAbort(bool abort);
    bool isAborted();
    void reset();

    // Deletes a folder with everything in it; symbolic links are not followed.
    bool cleanDir(const QString& path);
    // Deletes what is no archive from the backup folder and the oldest archives
    // beyond the number to keep.
    bool removeOldBackups();

public slots:
    void abort();

private:
    // True (and the flag cleared) when the run has to stop here.
    bool abortCheck();

    QMutex m_Mutex;
    bool m_Abort = false;
    CZipper m_Zipper;
    QString m_SourcePath;
    QString m_BackupPath;
    QString m_ArchiveName;
    unsigned int m_MaxBackups;
};
