#pragma once

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>
#include <QtGlobal>

#include "fsFilter/CFSFilterSetting.h"

// Decides, for one module of the pipeline, whether a file or directory of a
// space is left alone. Per module it keeps nine categories of exclusion
// entries and a set of option bits saying which categories apply to it. A
// check walks the entries in the order they were added and hands back the
// report class of the first that matches. Every comparison ignores letter
// case.
//
// Filters are shared between worker threads: every table has its own
// read/write lock, and a change of one table blocks only the checks that read
// it. A check running during an assignment may see some tables already
// replaced and others not yet.
class CFSFilter
{
public:
    // Module values, one bit each; a value is a plain table key. They are not
    // the module types of the supervisor.
    enum EFilterModule : quint32
    {
        eWatcher = 1,
        eScanner = 2,
        eArchiver = 4,
        eSynchronizer = 8,
        eRuleEngine = 16,
        eMessageBuilder = 32,
        eCopyController = 64
    };

    // Category bits of a module's options, in the order the checks test them.
    enum EFilterOption : quint32
    {
        eDirectories = 1,
        eFiles = 2,
        ePaths = 4,
        eFileTypes = 8,
        eNamePrefixes = 16,
        eNameSuffixes = 32,
        eDirPatterns = 64,
        eFilePatterns = 128,
        ePathPatterns = 256
    };

    using TSettings = QList<CFSFilterSetting>;
    using TSettingsTable = QHash<quint32, TSettings>;
    using TOptionsTable = QHash<quint32, quint32>;

    // A filter with the built-in options and entries.
    CFSFilter();
    // Everything of the other filter, the built-in entries not added again.
    CFSFilter(const CFSFilter& other);
    CFSFilter& operator=(const CFSFilter& other);
    virtual ~CFSFilter();

    // Composite checks. relativeDirPath is the holding directory relative to
    // the space root, '/' at both ends ("/" for the root); type receives the
    // report class of the matching entry. The forms with isDirectory know the
    // entry's kind; the in-space forms make relativeDirPath from the space
    // root and the absolute directory path; the by-options forms use the given
    // category bits instead of the module's own.
    virtual bool isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, qint32& type);
    virtual bool isExcluded(quint32 module, const QString& relativeDirPath, const QString& name, bool isDirectory,
                            qint32& type);
    virtual bool isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                     quint32 options, qint32& type);
    virtual bool isExcludedByOptions(quint32 module, const QString& relativeDirPath, const QString& name,
                                     quint32 options, bool isDirectory, qint32& type);
    virtual bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                   const QString& name, qint32& type);
    virtual bool isExcludedInSpace(quint32 module, const QString& spaceRootPath, const QString& absoluteDirPath,
                                   const QString& name, bool isDirectory, qint32& type);
    virtual bool isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                            const QString& absoluteDirPath, const QString& name, quint32 options,
                                            qint32& type);
    virtual bool isExcludedInSpaceByOptions(quint32 module, const QString& spaceRootPath,
                                            const QString& absoluteDirPath, const QString& name, quint32 options,
                                            bool isDirectory, qint32& type);

    // The previous options, 0 when the module had none: adding ORs the bits in.
    virtual quint32 addModuleOptions(quint32 module, quint32 options);
    virtual quint32 setModuleOptions(quint32 module, quint32 options);
    virtual quint32 getModuleOptions(quint32 module);

    virtual TSettings getDirectoryExcludes(quint32 module);
    virtual TSettings getFileExcludes(quint32 module);
    virtual TSettings getPathExcludes(quint32 module);
    virtual TSettings getFileTypeExcludes(quint32 module);
    virtual TSettings getNamePrefixExcludes(quint32 module);
    virtual TSettings getNameSuffixExcludes(quint32 module);
    virtual TSettings getDirPatternExcludes(quint32 module);
    virtual TSettings getFilePatternExcludes(quint32 module);
    virtual TSettings getPathPatternExcludes(quint32 module);

    virtual bool isDirectoryFilterActive(quint32 module);
    virtual bool isFileFilterActive(quint32 module);
    virtual bool isPathFilterActive(quint32 module);
    virtual bool isFileTypeFilterActive(quint32 module);
    virtual bool isNamePrefixFilterActive(quint32 module);
    virtual bool isNameSuffixFilterActive(quint32 module);
    virtual bool isDirPatternFilterActive(quint32 module);
    virtual bool isFilePatternFilterActive(quint32 module);
    virtual bool isPathPatternFilterActive(quint32 module);

    // False when the module already holds the value (ignoring case); the
    // existing entry keeps its type.
    virtual bool addDirectoryExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addFileExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addPathExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addFileTypeExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addNamePrefixExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addNameSuffixExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addDirPatternExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addFilePatternExclude(quint32 module, qint32 type, const QString& value);
    virtual bool addPathPatternExclude(quint32 module, qint32 type, const QString& value);

    // A module leaves the table with its last entry.
    virtual bool removeDirectoryExclude(quint32 module, const QString& value);
    virtual bool removeFileExclude(quint32 module, const QString& value);
    virtual bool removePathExclude(quint32 module, const QString& value);
    virtual bool removeFileTypeExclude(quint32 module, const QString& value);
    virtual bool removeNamePrefixExclude(quint32 module, const QString& value);
    virtual bool removeNameSuffixExclude(quint32 module, const QString& value);
    virtual bool removeDirPatternExclude(quint32 module, const QString& value);
    virtual bool removeFilePatternExclude(quint32 module, const QString& value);
    virtual bool removePathPatternExclude(quint32 module, const QString& value);

    virtual TOptionsTable getAllModuleOptions();
    virtual TSettingsTable getAllDirectoryExcludes();
    virtual TSettingsTable getAllFileExcludes();
    virtual TSettingsTable getAllPathExcludes();
    virtual TSettingsTable getAllFileTypeExcludes();
    virtual TSettingsTable getAllNamePrefixExcludes();
    virtual TSettingsTable getAllNameSuffixExcludes();
    virtual TSettingsTable getAllDirPatternExcludes();
    virtual TSettingsTable getAllFilePatternExcludes();
    virtual TSettingsTable getAllPathPatternExcludes();

    // Category tests. The directory test without the kind matches when the
    // directory path contains the value anywhere; with the kind, a directory's
    // own name followed by '/' equal to the value matches as well.
    virtual bool isDirectoryExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                                     qint32& type);
    virtual bool isDirectoryExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                                     bool isDirectory, qint32& type);
    virtual bool isFileExcluded(quint32 module, const QString& name, qint32& type);
    virtual bool isPathExcluded(quint32 module, const QString& relativePath, qint32& type);
    // The complete suffix of the name: everything after its first '.'.
    virtual bool isFileTypeExcluded(quint32 module, const QString& name, qint32& type);
    virtual bool isNamePrefixExcluded(quint32 module, const QString& name, qint32& type);
    virtual bool isNameSuffixExcluded(quint32 module, const QString& name, qint32& type);
    // Regular expressions that must match the whole text.
    virtual bool isDirPatternExcluded(quint32 module, const QString& name, qint32& type);
    virtual bool isFilePatternExcluded(quint32 module, const QString& name, qint32& type);
    virtual bool isPathPatternExcluded(quint32 module, const QString& relativePath, qint32& type);

    // Empties every table and forgets the space.
    void clear();
    void clearDirectoryExcludes();
    void clearFileExcludes();
    void clearPathExcludes();
    void clearFileTypeExcludes();
    void clearNamePrefixExcludes();
    void clearNameSuffixExcludes();
    void clearDirPatternExcludes();
    void clearFilePatternExcludes();
    void clearPathPatternExcludes();
    void clearModuleOptions();

    // The space the filter belongs to (0 and empty for none); the checks
    // themselves do not use them.
    void setSpaceRootPath(const QString& rootPath);
    void setSpaceID(quint32 spaceID);
    QString getSpaceRootPath() const;
    quint32 getSpaceID() const;

    // The built-in options and entries.
    void initDefaultExcludes();

protected:
    // The composite check itself, without the virtual composite entry points,
    // so that a derived class reporting from those reports once.
    bool checkByOptions(quint32 module, const QString& relativeDirPath, const QString& name, quint32 options,
                        const bool* isDirectory, qint32& type);
    // The module's options, false when it has none.
    bool lookUpOptions(quint32 module, quint32& options);

private:
    struct TExcludeTable
    {
        TSettingsTable m_Table;
        mutable QReadWriteLock m_Lock;
    };

    static bool addEntry(TExcludeTable& table, quint32 module, qint32 type, const QString& value);
    static bool removeEntry(TExcludeTable& table, quint32 module, const QString& value);
    static TSettings listOf(const TExcludeTable& table, quint32 module);
    static TSettingsTable copyOf(const TExcludeTable& table);
    static void replaceTable(TExcludeTable& table, const TSettingsTable& content);
    template <class TMatch>
    static bool testEntries(const TExcludeTable& table, quint32 module, qint32& type, TMatch match);
    bool isOptionActive(quint32 module, quint32 option);
    void copyFrom(const CFSFilter& other);

    TExcludeTable m_DirectoryExcludes;
    TExcludeTable m_FileExcludes;
    TExcludeTable m_PathExcludes;
    TExcludeTable m_FileTypeExcludes;
    TExcludeTable m_NamePrefixExcludes;
    TExcludeTable m_NameSuffixExcludes;
    TExcludeTable m_DirPatternExcludes;
    TExcludeTable m_FilePatternExcludes;
    TExcludeTable m_PathPatternExcludes;
    TOptionsTable m_ModuleOptions;
    mutable QReadWriteLock m_ModuleOptionsLock;
    quint32 m_SpaceID;
    QString m_SpaceRootPath;
    mutable QReadWriteLock m_SpaceLock;
};
