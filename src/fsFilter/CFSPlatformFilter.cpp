#include "fsFilter/CFSPlatformFilter.h"

#include "IniFile/fileNamePatterns.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CFSPlatformFilter::CFSPlatformFilter()
    : QObject(nullptr)
{
}

CFSPlatformFilter::CFSPlatformFilter(const CFSFilter& other)
    : QObject(nullptr)
    , CFSFilter(other)
{
}

CFSPlatformFilter::~CFSPlatformFilter()
{
    m_Consumers.clear();
}

QObject* CFSPlatformFilter::getQObject()
{
    return this;
}

bool CFSPlatformFilter::report(bool excluded, const QString& relativeDirPath, const QString& name, qint32& type)
{
    if (excluded) {
        signalPathFiltered(getSpaceID(), relativeDirPath, name, type);
        return true;
    }
    if (isInvalidFileName(name) || containsInvalidPathCharacters(relativeDirPath)) {
        signalPathInvalid(getSpaceID(), relativeDirPath, name);
        return true;
    }
    return false;
}

bool CFSPlatformFilter::isExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                                   qint32& type)
{
    type = 0;
    return report(CFSFilter::isExcluded(module, relativeDirPath, name, type), relativeDirPath, name, type);
}

bool CFSPlatformFilter::isExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                                   bool isDirectory, qint32& type)
{
    type = 0;
    return report(CFSFilter::isExcluded(module, relativeDirPath, name, isDirectory, type), relativeDirPath, name,
                  type);
}

bool CFSPlatformFilter::isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                            quint32 options, qint32& type)
{
    type = 0;
    return report(CFSFilter::isExcludedByOptions(module, relativeDirPath, name, options, type), relativeDirPath,
                  name, type);
}

bool CFSPlatformFilter::isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                            quint32 options, bool isDirectory, qint32& type)
{
    type = 0;
    return report(CFSFilter::isExcludedByOptions(module, relativeDirPath, name, options, isDirectory, type),
                  relativeDirPath, name, type);
}

bool CFSPlatformFilter::isExcludedInSpace(quint32 module, const QString& spaceRootPath,
                                          const QString& absoluteDirPath, const QString& name, qint32& type)
{
    type = 0;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return report(CFSFilter::isExcluded(module, relative, name, type), relative, name, type);
}

bool CFSPlatformFilter::isExcludedInSpace(quint32 module, const QString& spaceRootPath,
                                          const QString& absoluteDirPath, const QString& name, bool isDirectory,
                                          qint32& type)
{
    type = 0;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return report(CFSFilter::isExcluded(module, relative, name, isDirectory, type), relative, name, type);
}

bool CFSPlatformFilter::isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                                   const QString& absoluteDirPath, const QString& name,
                                                   quint32 options, qint32& type)
{
    type = 0;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return report(CFSFilter::isExcludedByOptions(module, relative, name, options, type), relative, name, type);
}

bool CFSPlatformFilter::isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                                   const QString& absoluteDirPath, const QString& name,
                                                   quint32 options, bool isDirectory, qint32& type)
{
    type = 0;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return report(CFSFilter::isExcludedByOptions(module, relative, name, options, isDirectory, type), relative,
                  name, type);
}

void CFSPlatformFilter::signalPathFiltered(quint32 spaceID, const QString& path, const QString& name, qint32 type)
{
    if (type == 0 || type == 4)
        return;
    if (type == -1 || type == -2) {
        KL_CRITICAL << "found:" << spaceID << quoted(path) << quoted(name) << quint32(type);
    } else {
        KL_DEBUG << "filtering:" << spaceID << quoted(path) << quoted(name) << quint32(type);
    }
    emit pathFiltered(spaceID, path, name, quint32(type));
}

namespace
{
QString characterReason(const QString& text, bool slashAllowed)
{
    static const QString kRefused = QStringLiteral("<>:\"\\/|*?");
    for (const QChar c : text) {
        if (c.unicode() < 32)
            return QStringLiteral("holds the control character %1").arg(c.unicode());
        if (kRefused.contains(c) && !(slashAllowed && c == QLatin1Char('/')))
            return QStringLiteral("holds the character %1").arg(c);
    }
    return QString();
}

QString trailingReason(const QString& text)
{
    if (!text.isEmpty() && (text.back().isSpace() || text.back() == QLatin1Char('.')))
        return QStringLiteral("ends with a blank or a dot");
    return QString();
}
} // namespace

QString CFSPlatformFilter::refusalReason(const QString& relativeDirPath, const QString& name)
{
    if (isInvalidFileName(name)) {
        QString reason = characterReason(name, false);
        if (reason.isEmpty())
            reason = trailingReason(name);
        return QStringLiteral("the name ") + (reason.isEmpty() ? QStringLiteral("is a reserved device name") : reason);
    }
    if (containsInvalidPathCharacters(relativeDirPath)) {
        QString reason = characterReason(relativeDirPath, true);
        if (reason.isEmpty())
            reason = trailingReason(relativeDirPath);
        return QStringLiteral("the folder path ") + (reason.isEmpty() ? QStringLiteral("is refused") : reason);
    }
    return QString();
}

void CFSPlatformFilter::signalPathInvalid(quint32 spaceID, const QString& path, const QString& name)
{
    bool first = false;
    {
        QMutexLocker locker(&m_ReportedLock);
        const QString key = QString::number(spaceID) + QLatin1Char('\n') + path + QLatin1Char('\n') + name;
        if (!m_Reported.contains(key)) {
            m_Reported.insert(key);
            first = true;
        }
    }
    // The entry stays where it is, unsynchronised; the log line is what
    // tells the user which one and why.
    if (first)
        KL_CRITICAL << "found invalid path or name" << spaceID << quoted(path) << quoted(name) << "not synchronised:"
                    << refusalReason(path, name);
    emit pathInvalid(spaceID, path, name);
}
