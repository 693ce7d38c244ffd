#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "KL2Interfaces/IArchiveJobConsumer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IStatusInfoConsumer.h"
#include "fsFilter/CFSFilter.h"

class CArchiveJob;
class CFSNotification;

// Keeps the text of every notification it receives (in the receiving
// thread, the one it lives in) and releases its hold at once.
class CNotificationRecorder : public QObject, public IFSNotificationConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    QStringList texts() const;
    // "<type> <path><name>[ -> <new path><new name>]" of each notification.
    QStringList changes() const;
    int count() const;
    void clear();

public slots:
    void onNewFSNotification(CFSNotification* notification) override;

signals:
    void received();

private:
    mutable QMutex m_Mutex;
    QStringList m_Texts;
    QStringList m_Changes;
};

// Keeps a copy of every archive job it receives and releases its hold.
class CArchiveJobRecorder : public QObject, public IArchiveJobConsumer
{
    Q_OBJECT

public:
    ~CArchiveJobRecorder() override;
    QObject* getQObject() override { return this; }
    // "<type> <source path><source name> -> <target path><target name>".
    QStringList jobs() const;
    QList<CArchiveJob*> copies() const { return m_Copies; }
    void clear();

    static QString jobText(const CArchiveJob& job);

public slots:
    void onNewArchiveJob(CArchiveJob* job) override;

signals:
    void received();

private:
    QList<CArchiveJob*> m_Copies;
};

// Keeps "<status>(<type>,<id>)" of every status report.
class CStatusRecorder : public QObject, public IStatusInfoConsumer
{
    Q_OBJECT

public:
    QObject* getQObject() override { return this; }
    QStringList statuses() const;
    bool contains(const QString& status) const { return statuses().contains(status); }
    void clear();

public slots:
    void onStartingUp(const quint32 type, const quint32 spaceID) override;
    void onStarted(const quint32 type, const quint32 spaceID) override;
    void onShuttingDown(const quint32 type, const quint32 spaceID) override;
    void onShutDown(const quint32 type, const quint32 spaceID) override;
    void onReady(const quint32 type, const quint32 spaceID) override;
    void onBusy(const quint32 type, const quint32 spaceID) override;
    void onAbort(const quint32 type, const quint32 spaceID) override;
    void onOverload(const quint32 type, const quint32 spaceID) override;

signals:
    void received(const QString& status);

private:
    void add(const char* status, quint32 type, quint32 id);

    mutable QMutex m_Mutex;
    QStringList m_Statuses;
};

// A filter that excludes the listed names, and everything in folders of
// those names, for the listed modules, as a space's filter does.
class CNameFilter : public CFSFilter
{
public:
    explicit CNameFilter(const QSet<QString>& names, quint32 modules = 0xFFFFFFFF);
    // The watcher asks with paths relative to the space, the directory walk
    // with absolute ones: both exclude the listed names wherever they stand.
    bool isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, bool isDirectory,
                    qint32& type) override;
    bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                           const QString& name, bool isDirectory, qint32& type) override;

private:
    bool matches(quint32 module, const QString& dirPath, const QString& name, qint32& type) const;

    QSet<QString> m_Names;
    quint32 m_Modules;
};
