#include "fsFilter/CFSFileTypesFile.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

#include "fsFilter/CFSFileTypes.h"
#include "fsFilter/settingsFileFault.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The list as the debug lines show it: ("a", "b").
QString fileTypesListText(const QStringList& list)
{
    QStringList items;
    for (const QString& item : list)
        items.append(quoted(item));
    return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
}
} // namespace

CFSFileTypesFile::CFSFileTypesFile()
    : CFSFileTypesFile(QString())
{
}

CFSFileTypesFile::CFSFileTypesFile(const QString& fileName)
    : m_FileName(fileName)
    , m_FileTypes(nullptr)
{
}

CFSFileTypesFile::~CFSFileTypesFile()
{
    clear();
}

bool CFSFileTypesFile::load()
{
    return load(m_FileName);
}

bool CFSFileTypesFile::load(const QString& fileName)
{
    KL_DEBUG << quoted(fileName);
    if (fileName.isEmpty()) {
        KL_CRITICAL << "Error no file types file specified.";
        return false;
    }
    if (!QFile::exists(fileName)) {
        KL_CRITICAL << "Error loading file types file:" << quoted(fileName) << "not found.";
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    const QString fault = settingsFileFault(settings);
    if (!fault.isEmpty()) {
        KL_CRITICAL << "Error loading file types file:" << quoted(fileName) << fault;
        return false;
    }
    if (!m_FileTypes)
        m_FileTypes = new CFSFileTypes();
    const QStringList groups = settings.childGroups();
    if (groups.isEmpty()) {
        const QStringList keys = settings.childKeys();
        for (const QString& key : keys) {
            const QStringList extensions = settings.value(key).toStringList();
            KL_DEBUG << quoted(key) << fileTypesListText(extensions);
            m_FileTypes->setExtensions(key, extensions);
        }
        return true;
    }
    for (const QString& group : groups) {
        settings.beginGroup(group);
        const QStringList keys = settings.childKeys();
        for (const QString& key : keys) {
            const QStringList extensions = settings.value(key).toStringList();
            KL_DEBUG << quoted(group) << quoted(key) << fileTypesListText(extensions);
            m_FileTypes->setFileType(group, key, extensions);
        }
        settings.endGroup();
    }
    return true;
}

bool CFSFileTypesFile::save(bool overwrite)
{
    return save(m_FileName, overwrite);
}

bool CFSFileTypesFile::save(const QString& fileName, bool overwrite)
{
    if (!m_FileTypes) {
        KL_CRITICAL << "Error no data supplied.";
        return false;
    }
    if (fileName.isEmpty()) {
        KL_CRITICAL << "Error no file types file specified.";
        return false;
    }
    if (!overwrite && QFile::exists(fileName)) {
        KL_CRITICAL << "Error file types file already exists:" << quoted(fileName);
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    settings.clear();
    QStringList groups;
    if (m_FileTypes->getGroups(groups)) {
        for (const QString& group : qAsConst(groups)) {
            QStringList types;
            m_FileTypes->getFileTypesOfGroup(group, types);
            settings.beginGroup(group);
            for (const QString& type : qAsConst(types)) {
                QStringList extensions;
                m_FileTypes->getExtensions(type, extensions);
                settings.setValue(type, extensions);
            }
            settings.endGroup();
        }
    } else {
        QStringList types;
        m_FileTypes->getAllFileTypes(types);
        for (const QString& type : qAsConst(types)) {
            QStringList extensions;
            m_FileTypes->getExtensions(type, extensions);
            settings.setValue(type, extensions);
        }
    }
    settings.sync();
    return true;
}

CFSFileTypes* CFSFileTypesFile::getFileTypes() const
{
    return m_FileTypes ? new CFSFileTypes(*m_FileTypes) : nullptr;
}

void CFSFileTypesFile::setFileTypes(const CFSFileTypes* fileTypes)
{
    if (!fileTypes)
        return;
    CFSFileTypes* copy = new CFSFileTypes(*fileTypes);
    delete m_FileTypes;
    m_FileTypes = copy;
}

void CFSFileTypesFile::clear()
{
    delete m_FileTypes;
    m_FileTypes = nullptr;
}
