#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

class CFSOperations;

// The Linux half of the single-instance launcher. Every full instance leaves a
// pid file "kl2_<pid>.pid" in the data folder; a live instance is a process of
// this user whose /proc status names the program. Pid files that name nothing
// of the kind are stale and go on the way.
class CKorvaluneLauncherPrivate
{
public:
    CKorvaluneLauncherPrivate() = default;
    virtual ~CKorvaluneLauncherPrivate() = default;

    void initialize();
    void finalize();

    // The names of the system objects other platforms recognise an instance
    // by; Linux only forms them.
    bool getGlobalObjectName0(const QString& name, QString& objectName) const;
    bool getGlobalObjectName1(const QString& name, QString& objectName) const;
    bool getGlobalObjectName2(const QString& name, QString& objectName) const;
    bool getGlobalObjectName3(const QString& name, QString& objectName) const;

    bool isInstanceRunning(const QString& objectName);
    // Sends SIGTERM to the first live instance found.
    bool searchAndQuitInstance();

    QString readPidName(const QFileInfo& pidFile) const;
    bool isAnotherKorvaluneProcess(const QFileInfo& pidFile, const QDir& procFolder, CFSOperations& fsOperations) const;

    // The process id a pid file's name "kl2_<pid>.pid" carries, empty when the
    // name holds anything but a positive decimal number.
    static QString processIdText(const QString& pidFileName);
    static QString usableProcessIdText(const QFileInfo& pidFile);

    static QString getPidFileFilter() { return QStringLiteral("kl2_*.pid"); }
    static QString getDefaultProgramName() { return QStringLiteral("Korvalune"); }

private:
    static QString getPidFolder();
    static QFileInfoList listPidFiles();
    static void deleteStalePidFile(const QFileInfo& pidFile);
};
