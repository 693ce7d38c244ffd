#include "threading/logging/CLog.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>

#include "threading/logging/CLogLevelGate.h"

CLog* CLog::s_CurrentLog = nullptr;
QMutex CLog::s_HandlerLock;

namespace
{
const char* const kTimeFormat = "dd.MM.yy hh:mm:ss:zzz";
const char* const kFileTimeFormat = "yyyyMMddhhmmsszzz";

// The bracket with thread id and thread name that opens every line prefix.
const QRegularExpression& threadBracketPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(\\[\\s*(\\-\\d+|\\d+)\\s*\\:\\s*(?:(\\w*)(?:\\:\\:\\w*){0,1})\\s\\])"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

QString now()
{
    return QDateTime::currentDateTime().toString(QLatin1String(kTimeFormat));
}
} // namespace

CLog::CLog(const QString& fileName)
    : QObject(nullptr)
    , m_LogLevel(eWarning)
    , m_OutputMode(eStdOutToo)
    , m_NamingMode(eTimestamped)
    , m_FileName(fileName.isEmpty() ? QStringLiteral("log.txt") : fileName)
    , m_PerThreadFiles(false)
    , m_ShortTags(false)
    , m_Installed(false)
{
}

CLog::~CLog()
{
    stop();
}

bool CLog::start(const QString& logPath, quint32 level, quint32 outputMode, quint32 namingMode, bool perThreadFiles)
{
    if (!applySettings(logPath, level, outputMode, namingMode, perThreadFiles))
        return false;
    start();
    return true;
}

void CLog::start()
{
    QMutexLocker handlerLock(&s_HandlerLock);
    qInstallMessageHandler(nullptr);
    if (s_CurrentLog && s_CurrentLog != this)
        s_CurrentLog->m_Installed = false;
    s_CurrentLog = this;
    {
        QMutexLocker lock(&m_Mutex);
        m_Installed = true;
        updateGate();
    }
    qInstallMessageHandler(&CLog::logMessageHandler);
}

void CLog::stop()
{
    QMutexLocker lock(&m_Mutex);
    if (m_Installed) {
        // Another log writer started since owns the handler now.
        if (s_CurrentLog == this) {
            qInstallMessageHandler(nullptr);
            CLogLevelGate::reset();
        }
        m_Installed = false;
    }
    const QString banner = QStringLiteral("\nStop logging: %1\n").arg(now());
    if (m_File.isOpen()) {
        writeBanner(banner, m_File);
        m_File.close();
    }
    for (QFile* file : qAsConst(m_ThreadFiles)) {
        if (file->isOpen()) {
            writeBanner(banner, *file);
            file->close();
        }
        delete file;
    }
    m_ThreadFiles.clear();
    m_ThreadFileNames.clear();
}

void CLog::changeLogLevel(quint32 level)
{
    QMutexLocker lock(&m_Mutex);
    if (level > eDebug || static_cast<int>(level) == m_LogLevel)
        return;
    m_LogLevel = static_cast<int>(level);
    updateGate();
    emit logLevelChanged(level);
}

void CLog::updateGate() const
{
    if (m_Installed)
        CLogLevelGate::setWriterLevel(m_LogLevel);
}

bool CLog::applySettings(const QString& logPath, quint32 level, quint32 outputMode, quint32 namingMode,
                         bool perThreadFiles)
{
    QMutexLocker lock(&m_Mutex);
    m_LogPath = logPath;
    m_LogLevel = static_cast<int>(level);
    m_OutputMode = outputMode;
    m_NamingMode = namingMode;
    m_PerThreadFiles = perThreadFiles;
    updateGate();
    if (m_OutputMode == eFileOnly || m_OutputMode == eFileAndStdOut)
        return openLogFile(QString());
    return true;
}

void CLog::logMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message)
{
    if (CLog* log = s_CurrentLog)
        log->messageHandler(type, message);
}

void CLog::messageHandler(QtMsgType type, const QString& message)
{
    QMutexLocker lock(&m_Mutex);
    switch (type) {
    case QtDebugMsg:
        if (m_LogLevel > 3)
            writeMessage(eDebug, message);
        break;
    case QtWarningMsg:
        if (m_LogLevel > 2)
            writeMessage(eWarning, message);
        break;
    case QtCriticalMsg:
        if (m_LogLevel > 1)
            writeMessage(eCritical, message);
        break;
    case QtFatalMsg:
        if (m_LogLevel > 0)
            writeMessage(eFatal, message);
        break;
    default:
        break;
    }
}

void CLog::writeMessage(int level, const QString& message)
{
    emit newLogMessage(message);
    const QString time = now();
    switch (m_OutputMode) {
    case eStdOut:
    case eStdOutToo:
        writeLine(level, time, message, stdout);
        break;
    case eStdErr:
        writeLine(level, time, message, stderr);
        break;
    case eFileOnly:
        writeToFile(level, time, message);
        break;
    case eFileAndStdOut:
        writeToFile(level, time, message);
        writeLine(level, time, message, stdout);
        break;
    default:
        break;
    }
}

QByteArray CLog::formatLine(int level, const QString& time, const QString& message) const
{
    QByteArray line = QStringLiteral("%1 %2 %3").arg(time, levelTag(level, m_ShortTags), message).toLocal8Bit();
    line.append('\n');
    return line;
}

void CLog::writeToFile(int level, const QString& time, const QString& message)
{
    QFile* file = threadLogFile(message);
    if (!file)
        file = &m_File;
    if (!file->isOpen())
        return;
    file->write(formatLine(level, time, message));
    file->flush();
    rotateIfFull(*file);
}

void CLog::rotateIfFull(QFile& file)
{
    if (m_MaxFileBytes <= 0 || file.size() < m_MaxFileBytes)
        return;
    // A long outage logs the same failures many times a second: the file is
    // kept bounded, with the lines just before it was full beside it.
    const QString name = file.fileName();
    const QString previous = name + QStringLiteral(".1");
    writeBanner(QStringLiteral("\nContinued in a new file: %1\n").arg(now()), file);
    file.close();
    QFile::remove(previous);
    QFile::rename(name, previous);
    file.setFileName(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        writeBanner(QStringLiteral("\nStart logging: %1 (earlier lines in %2)\n").arg(now(), previous), file);
}

qint64 CLog::setMaxFileBytes(qint64 bytes)
{
    QMutexLocker lock(&m_Mutex);
    const qint64 previous = m_MaxFileBytes;
    m_MaxFileBytes = qMax<qint64>(0, bytes);
    return previous;
}

void CLog::writeLine(int level, const QString& time, const QString& message, FILE* stream)
{
    const QByteArray line = formatLine(level, time, message);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fflush(stream);
}

QFile* CLog::threadLogFile(const QString& message)
{
    if (!m_PerThreadFiles)
        return nullptr;
    const QRegularExpressionMatch match = threadBracketPattern().match(message);
    if (!match.hasMatch() || threadBracketPattern().captureCount() != 3)
        return nullptr;
    const QString name = match.captured(3);
    // A nameless bracket is no thread of ours; its line stays in the main file.
    if (name.isEmpty())
        return nullptr;
    const uint key = qHash(name, 0);
    QFile* file = m_ThreadFiles.value(key, nullptr);
    if (file)
        return file;
    if (!openLogFile(name))
        return nullptr;
    return m_ThreadFiles.value(key, nullptr);
}

bool CLog::openLogFile(const QString& tag)
{
    QString name;
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    switch (m_NamingMode) {
    case eTimestamped:
        do {
            const QString ts = QDateTime::currentDateTime().toString(QLatin1String(kFileTimeFormat));
            name = tag.isEmpty() ? ts + QLatin1Char('_') + m_FileName
                                 : ts + QLatin1Char('_') + tag + QLatin1Char('_') + m_FileName;
        } while (QFile::exists(m_LogPath + name));
        mode |= QIODevice::Append;
        break;
    case eAppend:
        name = tag.isEmpty() ? m_FileName : tag + QLatin1Char('_') + m_FileName;
        mode |= QIODevice::Append;
        break;
    case eTruncate:
        name = tag.isEmpty() ? m_FileName : tag + QLatin1Char('_') + m_FileName;
        mode |= QIODevice::Truncate;
        break;
    default:
        return false;
    }

    QFile* target = nullptr;
    if (!tag.isEmpty()) {
        target = new (std::nothrow) QFile(m_LogPath + name);
        if (!target)
            return false;
        if (!target->open(mode)) {
            delete target;
            return false;
        }
        m_ThreadFiles.insert(qHash(tag, 0), target);
        m_ThreadFileNames.append(name);
    } else {
        if (m_File.isOpen())
            m_File.close();
        m_File.setFileName(m_LogPath + name);
        if (!m_File.open(mode))
            return false;
        target = &m_File;
    }
    writeBanner(QStringLiteral("\nStart logging: %1\n").arg(now()), *target);
    return true;
}

void CLog::writeBanner(const QString& text, QFile& file)
{
    const QByteArray dashes(80, '-');
    QByteArray banner = dashes;
    banner.append(text.toLocal8Bit());
    banner.append(dashes);
    banner.append('\n');
    file.write(banner);
    file.flush();
}

QString CLog::levelTag(int level, bool shortTag)
{
    switch (level) {
    case eNone:
        return shortTag ? QStringLiteral(" [N] ") : QStringLiteral(" [None]     ");
    case eFatal:
        return shortTag ? QStringLiteral(" [F] ") : QStringLiteral(" [Fatal]    ");
    case eCritical:
        return shortTag ? QStringLiteral(" [C] ") : QStringLiteral(" [Critical] ");
    case eWarning:
        return shortTag ? QStringLiteral(" [W] ") : QStringLiteral(" [Warning]  ");
    case eDebug:
        return shortTag ? QStringLiteral(" [D] ") : QStringLiteral(" [Debug]    ");
    default:
        return QString();
    }
}

int CLog::getLogLevel() const
{
    QMutexLocker lock(&m_Mutex);
    return m_LogLevel;
}

int CLog::setLogLevel(int level)
{
    QMutexLocker lock(&m_Mutex);
    const int previous = m_LogLevel;
    m_LogLevel = level;
    updateGate();
    return previous;
}

unsigned int CLog::getOutputMode() const
{
    QMutexLocker lock(&m_Mutex);
    return m_OutputMode;
}

unsigned int CLog::setOutputMode(unsigned int mode)
{
    QMutexLocker lock(&m_Mutex);
    const unsigned int previous = m_OutputMode;
    m_OutputMode = mode;
    return previous;
}

unsigned int CLog::getNamingMode() const
{
    QMutexLocker lock(&m_Mutex);
    return m_NamingMode;
}

unsigned int CLog::setNamingMode(unsigned int mode)
{
    QMutexLocker lock(&m_Mutex);
    const unsigned int previous = m_NamingMode;
    m_NamingMode = mode;
    return previous;
}

bool CLog::getPerThreadFiles() const
{
    QMutexLocker lock(&m_Mutex);
    return m_PerThreadFiles;
}

bool CLog::setPerThreadFiles(bool perThreadFiles)
{
    QMutexLocker lock(&m_Mutex);
    const bool previous = m_PerThreadFiles;
    m_PerThreadFiles = perThreadFiles;
    return previous;
}

bool CLog::setShortTags(bool shortTags)
{
    QMutexLocker lock(&m_Mutex);
    const bool previous = m_ShortTags;
    m_ShortTags = shortTags;
    return previous;
}

QString CLog::getFileName() const
{
    QMutexLocker lock(&m_Mutex);
    return m_FileName;
}

QStringList CLog::getThreadFileNames() const
{
    QMutexLocker lock(&m_Mutex);
    return m_ThreadFileNames;
}

bool CLog::isEnabled(QtMsgType type) const
{
    QMutexLocker lock(&m_Mutex);
    switch (type) {
    case QtDebugMsg:
        return m_LogLevel > 3;
    case QtWarningMsg:
        return m_LogLevel > 2;
    case QtCriticalMsg:
        return m_LogLevel > 1;
    case QtFatalMsg:
        return m_LogLevel > 0;
    default:
        return false;
    }
}
