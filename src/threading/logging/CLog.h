#pragma once

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>

#include "threading/logging/ILogProducer.h"

// The process's log writer: installed as Qt's message handler, it filters by
// level, dates and tags every line and writes it to the console, the main log
// file or the file of the thread that wrote it.
class CLog : public QObject, public ILogProducer
{
    Q_OBJECT

public:
    enum TLogLevel
    {
        eNone = 0,
        eFatal = 1,
        eCritical = 2,
        eWarning = 3,
        eDebug = 4
    };
    enum TOutputMode
    {
        eStdOut = 0,
        eStdErr = 1,
        eStdOutToo = 2,
        eFileOnly = 3,
        eFileAndStdOut = 4
    };
    enum TNamingMode
    {
        eTimestamped = 0,
        eAppend = 1,
        eTruncate = 2
    };

    explicit CLog(const QString& fileName);
    ~CLog() override;

    QObject* getQObject() override { return this; }

    // Applies the settings and installs the handler; false (no handler) when
    // the main file cannot be opened.
    bool start(const QString& logPath, quint32 level, quint32 outputMode, quint32 namingMode, bool perThreadFiles);

    virtual void messageHandler(QtMsgType type, const QString& message);
    static void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    int getLogLevel() const;
    int setLogLevel(int level);
    unsigned int getOutputMode() const;
    unsigned int setOutputMode(unsigned int mode);
    unsigned int getNamingMode() const;
    unsigned int setNamingMode(unsigned int mode);
    bool getPerThreadFiles() const;
    bool setPerThreadFiles(bool perThreadFiles);
    bool setShortTags(bool shortTags);
    // Once a file reaches this size it is moved aside as "<name>.1" (replacing
    // the one moved before) and started afresh; 0 lets files grow without end.
    // Returns the previous size.
    qint64 setMaxFileBytes(qint64 bytes);
    QString getFileName() const;
    QStringList getThreadFileNames() const;
    bool isEnabled(QtMsgType type) const;

    static QString levelTag(int level, bool shortTag);

signals:
    void newLogMessage(QString message);
    void logLevelChanged(quint32 level);

public slots:
    void start();
    void stop();
    void changeLogLevel(quint32 level);

private:
    bool applySettings(const QString& logPath, quint32 level, quint32 outputMode, quint32 namingMode,
                       bool perThreadFiles);
    bool openLogFile(const QString& tag);
    QFile* threadLogFile(const QString& message);
    void writeMessage(int level, const QString& message);
    void writeToFile(int level, const QString& time, const QString& message);
    void writeLine(int level, const QString& time, const QString& message, FILE* stream);
    QByteArray formatLine(int level, const QString& time, const QString& message) const;
    static void writeBanner(const QString& text, QFile& file);
    void rotateIfFull(QFile& file);
    void updateGate() const;

    int m_LogLevel;
    unsigned int m_OutputMode;
    unsigned int m_NamingMode;
    mutable QMutex m_Mutex;
    QString m_FileName;
    QStringList m_ThreadFileNames;
    QFile m_File;
    QHash<uint, QFile*> m_ThreadFiles;
    bool m_PerThreadFiles;
    QString m_LogPath;
    bool m_ShortTags;
    qint64 m_MaxFileBytes = 0;
    bool m_Installed;

    static CLog* s_CurrentLog;
    static QMutex s_HandlerLock;
};
