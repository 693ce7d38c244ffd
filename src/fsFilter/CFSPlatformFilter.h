#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include "KL2Interfaces/IFSFilterInfoProducer.h"
#include "fsFilter/CFSFilter.h"

// The filter every module gets: the exclusion filter, where in addition a
// name or directory path that some file system refuses counts as excluded,
// and which reports what it leaves out. Exclusions go out by pathFiltered
// (except the quiet report classes 0 and 4), refused names and paths by
// pathInvalid, both from the thread that asked.
class CFSPlatformFilter : public QObject, public CFSFilter, public IFSFilterInfoProducer
{
    Q_OBJECT

public:
    CFSPlatformFilter();
    // A copy of the filter's tables, options and space; the copy's listeners
    // are its own.
    explicit CFSPlatformFilter(const CFSFilter& other);
    CFSPlatformFilter(const CFSPlatformFilter& other)
        : CFSPlatformFilter(static_cast<const CFSFilter&>(other))
    {
    }
    ~CFSPlatformFilter() override;

    QObject* getQObject() override;

    bool isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, qint32& type) override;
    bool isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, bool isDirectory,
                    qint32& type) override;
    bool isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name, quint32 options,
                             qint32& type) override;
    bool isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name, quint32 options,
                             bool isDirectory, qint32& type) override;
    bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                           const QString& name, qint32& type) override;
    bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                           const QString& name, bool isDirectory, qint32& type) override;
    bool isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                    const QString& name, quint32 options, qint32& type) override;
    bool isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                    const QString& name, quint32 options, bool isDirectory, qint32& type) override;

    void signalPathFiltered(quint32 spaceID, const QString& path, const QString& name, qint32 type);
    void signalPathInvalid(quint32 spaceID, const QString& path, const QString& name);
    // Why a name or folder path is refused, in words for the user; empty
    // when neither is.
    static QString refusalReason(const QString& relativeDirPath, const QString& name);

signals:
    void pathFiltered(quint32 spaceID, QString path, QString name, quint32 type);
    void pathInvalid(quint32 spaceID, QString path, QString name);

private:
    // The outcome of a base check, reported; the invalid-name rule applies
    // when the base check lets the entry through.
    bool report(bool excluded, const QString& relativeDirPath, const QString& name, qint32& type);

    // Every module asks about the same entry again and again; each refused
    // entry is logged the first time only.
    QMutex m_ReportedLock;
    QSet<QString> m_Reported;
};
