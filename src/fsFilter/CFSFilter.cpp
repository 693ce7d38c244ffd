#include "fsFilter/CFSFilter.h"

#include <QHash>

#include <QReadLocker>
#include <QWriteLocker>

#include "fsFilter/CFilterPattern.h"
#include "fsapi/CPathOperations.h"

namespace
{
bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

bool filterTextEquals(const QString& value, const QString& text)
{
    // Case folding keeps the number of UTF-16 units, so texts of different
    // lengths never compare equal.
    if (value.size() != text.size())
        return false;
    return text.compare(value, Qt::CaseInsensitive) == 0;
}

// Every entry of a walk is searched for each directory value. Where both
// texts are ASCII, case folding is the ASCII one and a plain loop gives the
// same answer as the full folding, which is far slower.
bool filterTextContains(const QString& text, bool textIsAscii, const QString& value)
{
    if (value.isEmpty() || !textIsAscii || !isAscii(value))
        return text.contains(value, Qt::CaseInsensitive);
    const ushort* haystack = text.utf16();
    const ushort* needle = value.utf16();
    const int last = text.size() - value.size();
    const ushort first = asciiLower(needle[0]);
    for (int i = 0; i <= last; ++i) {
        if (asciiLower(haystack[i]) != first)
            continue;
        int j = 1;
        while (j < value.size() && asciiLower(haystack[i + j]) == asciiLower(needle[j]))
            ++j;
        if (j == value.size())
            return true;
    }
    return false;
}

// name followed by '/' (name as it stands when it ends with one) equals
// value, without building that text for every entry.
bool ownNameEquals(const QString& value, const QString& name)
{
    if (name.endsWith(QLatin1Char('/')))
        return filterTextEquals(value, name);
    if (value.size() != name.size() + 1 || value.at(name.size()) != QLatin1Char('/'))
        return false;
    return QStringView(value).left(name.size()).compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// A whole-text match in the RegExp syntax; an invalid expression never
// matches.
bool filterPatternMatches(const QString& value, const QString& text)
{
    // A walk tests every entry against every pattern: each pattern is
    // compiled once per thread (a fallback expression holds match state, so
    // threads do not share one). The table's texts are looked up by their
    // data: the cache holds a copy, so the data lives and stays unchanged
    // (a write detaches) as long as the entry, and hashing long pattern texts
    // per entry is avoided.
    struct TCompiled
    {
        QString m_Text;
        CFilterPattern m_Pattern;
    };
    thread_local QHash<const void*, TCompiled> byData;
    const void* key = value.constData();
    const auto found = byData.constFind(key);
    if (found != byData.constEnd() && found->m_Text.size() == value.size())
        return found->m_Pattern.exactMatch(text);
    // Patterns change seldom; a filter rebuilt over and over must not grow
    // the cache without end.
    if (byData.size() >= 1024)
        byData.clear();
    TCompiled entry{value, CFilterPattern(value)};
    if (entry.m_Text.constData() != key)
        return entry.m_Pattern.exactMatch(text);
    return byData.insert(key, entry)->m_Pattern.exactMatch(text);
}

QString completeSuffixOf(const QString& name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Names of entries with a short-name tail ("PROGRA~1", "abcdef~1.txt"), as a
// path component in the middle or at the end of the path.
const char* const kShortNamePattern =
    "((^(.*)/([A-Z_0-9]{6})((~[0-9]){1})(((\\.{1})([A-Z_0-9]{0,3})){0,1})/(.*)$)|"
    "(^(.*)/[A-Z_0-9]{6})((~[0-9]){1})(((\\.{1})([A-Z_0-9]{0,3})){0,1})$)";
// Named forks of files copied from other desktops.
const char* const kNamedForkPattern = "((^(.*)/..namedfork/(.*)$)|(^(.*)/..namedfork$))";
} // namespace

CFSFilter::CFSFilter()
    : m_SpaceID(0)
{
    initDefaultExcludes();
}

CFSFilter::CFSFilter(const CFSFilter& other)
    : m_SpaceID(0)
{
    copyFrom(other);
}

CFSFilter& CFSFilter::operator=(const CFSFilter& other)
{
    if (this == &other)
        return *this;
    clear();
    copyFrom(other);
    return *this;
}

CFSFilter::~CFSFilter() = default;

void CFSFilter::copyFrom(const CFSFilter& other)
{
    CFSFilter& source = const_cast<CFSFilter&>(other);
    replaceTable(m_DirectoryExcludes, source.getAllDirectoryExcludes());
    replaceTable(m_FileExcludes, source.getAllFileExcludes());
    replaceTable(m_PathExcludes, source.getAllPathExcludes());
    replaceTable(m_FileTypeExcludes, source.getAllFileTypeExcludes());
    replaceTable(m_NamePrefixExcludes, source.getAllNamePrefixExcludes());
    replaceTable(m_NameSuffixExcludes, source.getAllNameSuffixExcludes());
    replaceTable(m_DirPatternExcludes, source.getAllDirPatternExcludes());
    replaceTable(m_FilePatternExcludes, source.getAllFilePatternExcludes());
    replaceTable(m_PathPatternExcludes, source.getAllPathPatternExcludes());
    const TOptionsTable options = source.getAllModuleOptions();
    {
        QWriteLocker lock(&m_ModuleOptionsLock);
        m_ModuleOptions = options;
    }
    setSpaceID(other.getSpaceID());
    setSpaceRootPath(other.getSpaceRootPath());
}

// ---- Composite checks ---------------------------------------------------------

bool CFSFilter::checkByOptions(quint32 module, const QString& relativeDirPath, const QString& name, quint32 options,
                               const bool* isDirectory, qint32& type)
{
    if (options == 0)
        return false;
    const bool directory = isDirectory && *isDirectory;
    const QString relativePath = relativeDirPath + name;
    if (options & eDirectories) {
        const bool excluded = isDirectory ? isDirectoryExcluded(module, relativeDirPath, name, *isDirectory, type)
                                          : isDirectoryExcluded(module, relativeDirPath, name, type);
        if (excluded)
            return true;
    }
    if ((options & eFiles) && !directory && isFileExcluded(module, name, type))
        return true;
    if ((options & ePaths) && isPathExcluded(module, relativePath, type))
        return true;
    if ((options & eFileTypes) && !directory && isFileTypeExcluded(module, name, type))
        return true;
    if ((options & eNamePrefixes) && isNamePrefixExcluded(module, name, type))
        return true;
    if ((options & eNameSuffixes) && isNameSuffixExcluded(module, name, type))
        return true;
    if ((options & eDirPatterns) && isDirPatternExcluded(module, name, type))
        return true;
    if ((options & eFilePatterns) && isFilePatternExcluded(module, name, type))
        return true;
    if ((options & ePathPatterns) && isPathPatternExcluded(module, relativePath, type))
        return true;
    return false;
}

bool CFSFilter::lookUpOptions(quint32 module, quint32& options)
{
    QReadLocker lock(&m_ModuleOptionsLock);
    const auto found = m_ModuleOptions.constFind(module);
    if (found == m_ModuleOptions.constEnd())
        return false;
    options = found.value();
    return true;
}

bool CFSFilter::isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, qint32& type)
{
    quint32 options = 0;
    if (!lookUpOptions(module, options))
        return false;
    return checkByOptions(module, relativeDirPath, name, options, nullptr, type);
}

bool CFSFilter::isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, bool isDirectory,
                           qint32& type)
{
    quint32 options = 0;
    if (!lookUpOptions(module, options))
        return false;
    return checkByOptions(module, relativeDirPath, name, options, &isDirectory, type);
}

bool CFSFilter::isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                    quint32 options, qint32& type)
{
    return checkByOptions(module, relativeDirPath, name, options, nullptr, type);
}

bool CFSFilter::isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                    quint32 options, bool isDirectory, qint32& type)
{
    return checkByOptions(module, relativeDirPath, name, options, &isDirectory, type);
}

bool CFSFilter::isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                  const QString& name, qint32& type)
{
    QReadLocker lock(&m_ModuleOptionsLock);
    const auto found = m_ModuleOptions.constFind(module);
    if (found == m_ModuleOptions.constEnd())
        return false;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return checkByOptions(module, relative, name, found.value(), nullptr, type);
}

bool CFSFilter::isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                  const QString& name, bool isDirectory, qint32& type)
{
    QReadLocker lock(&m_ModuleOptionsLock);
    const auto found = m_ModuleOptions.constFind(module);
    if (found == m_ModuleOptions.constEnd())
        return false;
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return checkByOptions(module, relative, name, found.value(), &isDirectory, type);
}

bool CFSFilter::isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                           const QString& absoluteDirPath, const QString& name, quint32 options,
                                           qint32& type)
{
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return checkByOptions(module, relative, name, options, nullptr, type);
}

bool CFSFilter::isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                           const QString& absoluteDirPath, const QString& name, quint32 options,
                                           bool isDirectory, qint32& type)
{
    const QString relative = CPathOperations::makeSpaceRelativePath(spaceRootPath, absoluteDirPath, false, true);
    return checkByOptions(module, relative, name, options, &isDirectory, type);
}

// ---- Options ------------------------------------------------------------------

quint32 CFSFilter::addModuleOptions(quint32 module, quint32 options)
{
    QWriteLocker lock(&m_ModuleOptionsLock);
    const quint32 previous = m_ModuleOptions.value(module, 0);
    m_ModuleOptions.insert(module, previous | options);
    return previous;
}

quint32 CFSFilter::setModuleOptions(quint32 module, quint32 options)
{
    QWriteLocker lock(&m_ModuleOptionsLock);
    const quint32 previous = m_ModuleOptions.value(module, 0);
    m_ModuleOptions.insert(module, options);
    return previous;
}

quint32 CFSFilter::getModuleOptions(quint32 module)
{
    QReadLocker lock(&m_ModuleOptionsLock);
    return m_ModuleOptions.value(module, 0);
}

bool CFSFilter::isOptionActive(quint32 module, quint32 option)
{
    return (getModuleOptions(module) & option) != 0;
}

bool CFSFilter::isDirectoryFilterActive(quint32 module)
{
    return isOptionActive(module, eDirectories);
}

bool CFSFilter::isFileFilterActive(quint32 module)
{
    return isOptionActive(module, eFiles);
}

bool CFSFilter::isPathFilterActive(quint32 module)
{
    return isOptionActive(module, ePaths);
}

bool CFSFilter::isFileTypeFilterActive(quint32 module)
{
    return isOptionActive(module, eFileTypes);
}

bool CFSFilter::isNamePrefixFilterActive(quint32 module)
{
    return isOptionActive(module, eNamePrefixes);
}

bool CFSFilter::isNameSuffixFilterActive(quint32 module)
{
    return isOptionActive(module, eNameSuffixes);
}

bool CFSFilter::isDirPatternFilterActive(quint32 module)
{
    return isOptionActive(module, eDirPatterns);
}

bool CFSFilter::isFilePatternFilterActive(quint32 module)
{
    return isOptionActive(module, eFilePatterns);
}

bool CFSFilter::isPathPatternFilterActive(quint32 module)
{
    return isOptionActive(module, ePathPatterns);
}

CFSFilter::TOptionsTable CFSFilter::getAllModuleOptions()
{
    QReadLocker lock(&m_ModuleOptionsLock);
    return m_ModuleOptions;
}

// ---- Tables -------------------------------------------------------------------

bool CFSFilter::addEntry(TExcludeTable& table, quint32 module, qint32 type, const QString& value)
{
    QWriteLocker lock(&table.m_Lock);
    const CFSFilterSetting entry(value, type);
    auto found = table.m_Table.find(module);
    if (found == table.m_Table.end()) {
        table.m_Table.insert(module, TSettings{entry});
        return true;
    }
    if (found.value().contains(entry))
        return false;
    found.value().append(entry);
    return true;
}

bool CFSFilter::removeEntry(TExcludeTable& table, quint32 module, const QString& value)
{
    QWriteLocker lock(&table.m_Lock);
    auto found = table.m_Table.find(module);
    if (found == table.m_Table.end())
        return false;
    TSettings& list = found.value();
    const int index = list.indexOf(CFSFilterSetting(value, 0));
    if (index < 0)
        return false;
    list.removeAt(index);
    if (list.isEmpty())
        table.m_Table.erase(found);
    return true;
}

CFSFilter::TSettings CFSFilter::listOf(const TExcludeTable& table, quint32 module)
{
    QReadLocker lock(&table.m_Lock);
    return table.m_Table.value(module);
}

CFSFilter::TSettingsTable CFSFilter::copyOf(const TExcludeTable& table)
{
    QReadLocker lock(&table.m_Lock);
    return table.m_Table;
}

void CFSFilter::replaceTable(TExcludeTable& table, const TSettingsTable& content)
{
    QWriteLocker lock(&table.m_Lock);
    table.m_Table = content;
}

template <class TMatch>
bool CFSFilter::testEntries(const TExcludeTable& table, quint32 module, qint32& type, TMatch match)
{
    QReadLocker lock(&table.m_Lock);
    type = 0;
    const auto found = table.m_Table.constFind(module);
    if (found == table.m_Table.constEnd())
        return false;
    for (const CFSFilterSetting& entry : found.value()) {
        if (match(entry.m_Value)) {
            type = entry.m_Type;
            return true;
        }
    }
    return false;
}

#define KL_FILTER_CATEGORY(Name, table)                                                                      \
    CFSFilter::TSettings CFSFilter::get##Name##Excludes(quint32 module) { return listOf(table, module); }     \
    CFSFilter::TSettingsTable CFSFilter::getAll##Name##Excludes() { return copyOf(table); }                  \
    bool CFSFilter::add##Name##Exclude(quint32 module, qint32 type, const QString& value)                    \
    {                                                                                                        \
        return addEntry(table, module, type, value);                                                         \
    }                                                                                                        \
    bool CFSFilter::remove##Name##Exclude(quint32 module, const QString& value)                              \
    {                                                                                                        \
        return removeEntry(table, module, value);                                                            \
    }                                                                                                        \
    void CFSFilter::clear##Name##Excludes() { replaceTable(table, TSettingsTable()); }

KL_FILTER_CATEGORY(Directory, m_DirectoryExcludes)
KL_FILTER_CATEGORY(File, m_FileExcludes)
KL_FILTER_CATEGORY(Path, m_PathExcludes)
KL_FILTER_CATEGORY(FileType, m_FileTypeExcludes)
KL_FILTER_CATEGORY(NamePrefix, m_NamePrefixExcludes)
KL_FILTER_CATEGORY(NameSuffix, m_NameSuffixExcludes)
KL_FILTER_CATEGORY(DirPattern, m_DirPatternExcludes)
KL_FILTER_CATEGORY(FilePattern, m_FilePatternExcludes)
KL_FILTER_CATEGORY(PathPattern, m_PathPatternExcludes)

#undef KL_FILTER_CATEGORY

// ---- Category tests -----------------------------------------------------------

bool CFSFilter::isDirectoryExcluded(quint32 module, const QString& relativeDirPath, const QString& /*name*/,
                                    qint32& type)
{
    const bool asciiPath = isAscii(relativeDirPath);
    return testEntries(m_DirectoryExcludes, module, type, [&](const QString& value) {
        return filterTextContains(relativeDirPath, asciiPath, value);
    });
}

bool CFSFilter::isDirectoryExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                                    bool isDirectory, qint32& type)
{
    const bool asciiPath = isAscii(relativeDirPath);
    return testEntries(m_DirectoryExcludes, module, type, [&](const QString& value) {
        return (isDirectory && ownNameEquals(value, name)) || filterTextContains(relativeDirPath, asciiPath, value);
    });
}

bool CFSFilter::isFileExcluded(quint32 module, const QString& name, qint32& type)
{
    return testEntries(m_FileExcludes, module, type, [&](const QString& value) { return filterTextEquals(value, name); });
}

bool CFSFilter::isPathExcluded(quint32 module, const QString& relativePath, qint32& type)
{
    return testEntries(m_PathExcludes, module, type,
                       [&](const QString& value) { return filterTextEquals(value, relativePath); });
}

bool CFSFilter::isFileTypeExcluded(quint32 module, const QString& name, qint32& type)
{
    const QString suffix = completeSuffixOf(name);
    return testEntries(m_FileTypeExcludes, module, type,
                       [&](const QString& value) { return filterTextEquals(value, suffix); });
}

bool CFSFilter::isNamePrefixExcluded(quint32 module, const QString& name, qint32& type)
{
    return testEntries(m_NamePrefixExcludes, module, type,
                       [&](const QString& value) { return name.startsWith(value, Qt::CaseInsensitive); });
}

bool CFSFilter::isNameSuffixExcluded(quint32 module, const QString& name, qint32& type)
{
    return testEntries(m_NameSuffixExcludes, module, type,
                       [&](const QString& value) { return name.endsWith(value, Qt::CaseInsensitive); });
}

bool CFSFilter::isDirPatternExcluded(quint32 module, const QString& name, qint32& type)
{
    return testEntries(m_DirPatternExcludes, module, type,
                       [&](const QString& value) { return filterPatternMatches(value, name); });
}

bool CFSFilter::isFilePatternExcluded(quint32 module, const QString& name, qint32& type)
{
    return testEntries(m_FilePatternExcludes, module, type,
                       [&](const QString& value) { return filterPatternMatches(value, name); });
}

bool CFSFilter::isPathPatternExcluded(quint32 module, const QString& relativePath, qint32& type)
{
    return testEntries(m_PathPatternExcludes, module, type,
                       [&](const QString& value) { return filterPatternMatches(value, relativePath); });
}

// ---- State --------------------------------------------------------------------

void CFSFilter::clear()
{
    clearDirectoryExcludes();
    clearFileExcludes();
    clearPathExcludes();
    clearFileTypeExcludes();
    clearNamePrefixExcludes();
    clearNameSuffixExcludes();
    clearDirPatternExcludes();
    clearFilePatternExcludes();
    clearPathPatternExcludes();
    clearModuleOptions();
    QWriteLocker lock(&m_SpaceLock);
    m_SpaceID = 0;
    m_SpaceRootPath.clear();
}

void CFSFilter::clearModuleOptions()
{
    QWriteLocker lock(&m_ModuleOptionsLock);
    m_ModuleOptions.clear();
}

void CFSFilter::setSpaceRootPath(const QString& rootPath)
{
    QWriteLocker lock(&m_SpaceLock);
    m_SpaceRootPath = rootPath;
}

void CFSFilter::setSpaceID(quint32 spaceID)
{
    QWriteLocker lock(&m_SpaceLock);
    m_SpaceID = spaceID;
}

QString CFSFilter::getSpaceRootPath() const
{
    QReadLocker lock(&m_SpaceLock);
    return m_SpaceRootPath;
}

quint32 CFSFilter::getSpaceID() const
{
    QReadLocker lock(&m_SpaceLock);
    return m_SpaceID;
}

void CFSFilter::initDefaultExcludes()
{
    const quint32 watcherOptions = eDirectories | eFiles | eNameSuffixes | ePathPatterns;
    const quint32 otherOptions = eDirectories | eFiles | eNameSuffixes | eFilePatterns | ePathPatterns;
    addModuleOptions(eWatcher, watcherOptions);
    addModuleOptions(eScanner, otherOptions);
    addModuleOptions(eArchiver, otherOptions);
    addModuleOptions(eCopyController, otherOptions);

    const quint32 all[] = {eWatcher, eScanner, eArchiver, eCopyController};
    const quint32 notWatcher[] = {eScanner, eArchiver, eCopyController};
    for (const quint32 module : all) {
        addDirectoryExclude(module, 4, QStringLiteral(".korvalune/"));
        addDirectoryExclude(module, 4, QStringLiteral("~/"));
        addDirectoryExclude(module, 2, QStringLiteral(".Trash/"));
        addDirectoryExclude(module, 2, QStringLiteral(".Trashes/"));
    }
    for (const quint32 module : all) {
        addFileExclude(module, 4, QStringLiteral("~"));
        addFileExclude(module, 3, QStringLiteral("desktop.ini"));
        addFileExclude(module, 3, QStringLiteral("thumbs.db"));
        addFileExclude(module, 3, QStringLiteral("ehthumbs.db"));
        addFileExclude(module, 2, QStringLiteral(".DS_Store"));
        addFileExclude(module, 1, QStringLiteral(".directory"));
    }
    for (const quint32 module : all)
        addNameSuffixExclude(module, 4, QStringLiteral(".korvalune"));
    for (const quint32 module : notWatcher)
        addFilePatternExclude(module, 4, QStringLiteral("^qt_temp\\.(.+)$"));
    for (const quint32 module : all)
        addFilePatternExclude(module, 2, QStringLiteral("^Icon\r$"));
    for (const quint32 module : all)
        addPathPatternExclude(module, -2, QLatin1String(kNamedForkPattern));
    for (const quint32 module : all)
        addPathPatternExclude(module, -1, QLatin1String(kShortNamePattern));
}
