#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include "IniFile/CDirIterator.h"

// Packs a file or a folder tree into a zip archive and unpacks an archive into
// a folder, reporting start, progress, end and errors by signal and stopping
// on request. Also keeps a queue of zip jobs (source path to archive path).
// One zip or unzip at a time per object; abort, setAborted and isAborted may
// be called from any thread.
class CZipper : public QObject
{
    Q_OBJECT

public:
    explicit CZipper(QObject* parent = nullptr);
    ~CZipper() override;

    // append adds to an existing archive; without it the archive must not
    // exist, so that an archive is never replaced. False also when stopped
    // by an abort (the archive then holds the entries written so far).
    bool zip(const QString& source, const QString& target, bool append);
    // Entries never leave targetFolder: a name with a ".." component, or one
    // that resolves outside the folder, fails the unzip.
    bool unzip(const QString& archive, const QString& targetFolder);

    bool addZipJob(const QString& source, const QString& target);
    bool removeZipJob(const QString& source, const QString& target);
    void clearZipJobs();
    QMap<QString, QString> getZipJobs() const;

    void setAborted(bool aborted);
    void resetAbort() { setAborted(false); }
    bool isAborted() const;

signals:
    // The argument is always 0.
    void error(quint32 code);
    void jobsStarted();
    void jobsFinished();
    void zipStarted();
    void zipFinished();
    // Total entries, index of this entry, its bytes, its name.
    void zipProgress(quint32 total, quint32 index, qint64 bytes, QString name);
    void unzipStarted();
    void unzipFinished();
    void unzipProgress(quint32 total, quint32 index, qint64 bytes, QString name);

public slots:
    // Zips every queued job; a job that zipped leaves the queue, a failed
    // one stays for the next run.
    void processZipJobs();
    void abort();

private:
    bool failZip(const QString& message, const QString& path, int code);

    mutable QRecursiveMutex m_Mutex;
    bool m_Aborted;
    QMap<QString, QString> m_Jobs;
    mutable QMutex m_JobMutex;
    CDirIterator m_DirIterator;
};
