#include "fsFilter/CFSFilterFile.h"

#include <QFile>
#include <QHash>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "fsFilter/CFSPlatformFilter.h"
#include "fsFilter/settingsFileFault.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
struct TFilterModuleKey
{
    const char* key;
    quint32 module;
};

const TFilterModuleKey kFilterModuleKeys[] = {
    {"watcher", CFSFilter::eWatcher},
    {"scanner", CFSFilter::eScanner},
    {"archiver", CFSFilter::eArchiver},
    {"synchronizer", CFSFilter::eSynchronizer},
    {"ruleEngine", CFSFilter::eRuleEngine},
    {"messageBuilder", CFSFilter::eMessageBuilder},
    {"copyController", CFSFilter::eCopyController},
};

struct TFilterCategory
{
    const char* group;
    const char* valueKey;
    bool (CFSFilter::*add)(quint32, qint32, const QString&);
    CFSFilter::TSettings (CFSFilter::*get)(quint32);
};

const TFilterCategory kFilterCategories[] = {
    {"directories", "directory", &CFSFilter::addDirectoryExclude, &CFSFilter::getDirectoryExcludes},
    {"files", "file", &CFSFilter::addFileExclude, &CFSFilter::getFileExcludes},
    {"paths", "path", &CFSFilter::addPathExclude, &CFSFilter::getPathExcludes},
    {"fileTypes", "fileType", &CFSFilter::addFileTypeExclude, &CFSFilter::getFileTypeExcludes},
    {"namePrefixes", "namePrefix", &CFSFilter::addNamePrefixExclude, &CFSFilter::getNamePrefixExcludes},
    {"nameSuffixes", "nameSuffix", &CFSFilter::addNameSuffixExclude, &CFSFilter::getNameSuffixExcludes},
    {"dirPatterns", "dirPattern", &CFSFilter::addDirPatternExclude, &CFSFilter::getDirPatternExcludes},
    {"filePatterns", "filePattern", &CFSFilter::addFilePatternExclude, &CFSFilter::getFilePatternExcludes},
    {"pathPatterns", "pathPattern", &CFSFilter::addPathPatternExclude, &CFSFilter::getPathPatternExcludes},
};

const QString kExcludesArray = QStringLiteral("excludes");

// An unquoted text holding a comma (as in "{0,3}") reads as a list; it is
// the entry's text as written all the same.
QString filterEntryText(const QVariant& value)
{
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}
} // namespace

CFSFilterFile::CFSFilterFile()
    : CFSFilterFile(QString())
{
}

CFSFilterFile::CFSFilterFile(const QString& fileName)
    : m_FileName(fileName)
    , m_Filter(new CFSPlatformFilter())
{
}

CFSFilterFile::~CFSFilterFile()
{
    delete m_Filter;
}

bool CFSFilterFile::load()
{
    return load(m_FileName);
}

bool CFSFilterFile::load(const QString& fileName)
{
    if (fileName.isEmpty()) {
        KL_CRITICAL << "Error no filter file specified.";
        return false;
    }
    if (!QFile::exists(fileName)) {
        KL_CRITICAL << "Error loading file system filter file:" << quoted(fileName) << "not found.";
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    const QString fault = settingsFileFault(settings);
    if (!fault.isEmpty()) {
        KL_CRITICAL << "Error loading file system filter file:" << quoted(fileName) << fault;
        return false;
    }
    if (!m_Filter)
        m_Filter = new CFSPlatformFilter();

    settings.beginGroup(QStringLiteral("options"));
    for (const TFilterModuleKey& entry : kFilterModuleKeys) {
        const QString key = QLatin1String(entry.key);
        if (!settings.contains(key))
            continue;
        const quint32 options = settings.value(key, 0).toUInt();
        if (options != 0)
            m_Filter->addModuleOptions(entry.module, options);
    }
    settings.endGroup();

    for (const TFilterCategory& category : kFilterCategories) {
        settings.beginGroup(QLatin1String(category.group));
        const int count = settings.beginReadArray(kExcludesArray);
        for (int index = 0; index < count; ++index) {
            settings.setArrayIndex(index);
            const QString text = filterEntryText(settings.value(QLatin1String(category.valueKey)));
            const quint32 modules = settings.value(QStringLiteral("modules"), 0).toUInt();
            const quint32 type = settings.value(QStringLiteral("type"), 0).toUInt();
            if (text.isEmpty() || modules == 0 || type == 0)
                continue;
            for (quint32 module = CFSFilter::eWatcher; module <= CFSFilter::eCopyController; module <<= 1) {
                if (modules & module)
                    (m_Filter->*category.add)(module, qint32(type), text);
            }
        }
        settings.endArray();
        settings.endGroup();
    }
    return true;
}

bool CFSFilterFile::save(bool overwrite)
{
    return save(m_FileName, overwrite);
}

bool CFSFilterFile::save(const QString& fileName, bool overwrite)
{
    if (!m_Filter) {
        KL_CRITICAL << "Error no data supplied.";
        return false;
    }
    if (fileName.isEmpty()) {
        KL_CRITICAL << "Error no filter file specified.";
        return false;
    }
    if (!overwrite && QFile::exists(fileName)) {
        KL_CRITICAL << "Error filter file already exists:" << quoted(fileName);
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    settings.clear();

    settings.beginGroup(QStringLiteral("options"));
    for (const TFilterModuleKey& entry : kFilterModuleKeys)
        settings.setValue(QLatin1String(entry.key), m_Filter->getModuleOptions(entry.module));
    settings.endGroup();

    for (const TFilterCategory& category : kFilterCategories) {
        // One entry per text, for every module that holds it; its type is the
        // one of the highest module.
        QStringList texts;
        QHash<QString, quint32> modulesOfText;
        QHash<QString, qint32> typeOfText;
        for (quint32 module = CFSFilter::eWatcher; module <= CFSFilter::eCopyController; module <<= 1) {
            const CFSFilter::TSettings entries = (m_Filter->*category.get)(module);
            for (const CFSFilterSetting& entry : entries) {
                if (!modulesOfText.contains(entry.m_Value))
                    texts.append(entry.m_Value);
                modulesOfText[entry.m_Value] |= module;
                typeOfText[entry.m_Value] = entry.m_Type;
            }
        }
        settings.beginGroup(QLatin1String(category.group));
        settings.beginWriteArray(kExcludesArray);
        for (int index = 0; index < texts.size(); ++index) {
            const QString& text = texts.at(index);
            settings.setArrayIndex(index);
            settings.setValue(QLatin1String(category.valueKey), text);
            settings.setValue(QStringLiteral("modules"), qint32(modulesOfText.value(text)));
            settings.setValue(QStringLiteral("type"), typeOfText.value(text));
        }
        settings.endArray();
        settings.endGroup();
    }
    settings.sync();
    return true;
}

CFSFilter* CFSFilterFile::getFilter() const
{
    return m_Filter ? new CFSPlatformFilter(*m_Filter) : nullptr;
}

void CFSFilterFile::setFilter(const CFSFilter* filter)
{
    if (!filter)
        return;
    CFSFilter* copy = new CFSPlatformFilter(*filter);
    delete m_Filter;
    m_Filter = copy;
}
