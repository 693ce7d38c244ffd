#include "app/spaces/CNQVManager.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <memory>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "IniFile/CPrivateFiles.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/spaces/CNQVPassPhrase.h"
#include "cryptography/CUserSpecificDataCrypter.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr quint32 kFileSpaceVersion = 1000;
constexpr quint32 kUnlimitedVersionCount = 4294967295u;
constexpr qint32 kDefaultAuthentication = 1;
constexpr quint32 kDefaultLogPageSize = 2000;
constexpr int kMaxNameSuffix = 1000;

QDomElement firstElement(const QDomDocument& document, const QString& tag)
{
    return document.elementsByTagName(tag).item(0).toElement();
}

bool hasElement(const QDomDocument& document, const QString& tag)
{
    return !firstElement(document, tag).isNull();
}

QString textOf(const QDomDocument& document, const QString& tag)
{
    return firstElement(document, tag).text();
}

quint32 unsignedOf(const QDomDocument& document, const QString& tag)
{
    return textOf(document, tag).toUInt();
}

// The bytes up to, not including, the first zero byte.
QString bytesAsText(const QByteArray& bytes)
{
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

QString fileNameFor(const QString& userName, const QString& spaceName, const QDate& date, int suffix)
{
    const QString user = CSafePathComponent::toPathComponent(userName);
    const QString space = CSafePathComponent::toPathComponent(spaceName);
    if (user.isEmpty() || space.isEmpty()) {
        KL_CRITICAL << "no recovery file name for" << quoted(userName) << quoted(spaceName);
        return QString();
    }
    const QString folder = CGlobalData::instance()->getNQVPath(true);
    QString name = QStringLiteral("%1_%2_%3").arg(user, space, date.toString(QStringLiteral("dd.MM.yyyy")));
    if (suffix > 1)
        name += QStringLiteral("_%1").arg(suffix);
    const QString path = folder + name + QStringLiteral(".nqv");
    if (!CSafePathComponent::isInside(folder, path) || QFileInfo(path).absolutePath() != QDir(folder).absolutePath()) {
        KL_CRITICAL << "refusing recovery file outside its folder:" << quoted(path);
        return QString();
    }
    return path;
}
} // namespace

QString CNQVManager::buildFileName(const QString& userName, const QString& spaceName, const QDate& date)
{
    if (userName.isEmpty()) {
        KL_CRITICAL_ASSERT(!userName.isEmpty());
        return QString();
    }
    if (spaceName.isEmpty()) {
        KL_CRITICAL_ASSERT(!spaceName.isEmpty());
        return QString();
    }
    if (!date.isValid()) {
        KL_CRITICAL_ASSERT(date.isValid());
        return QString();
    }
    return fileNameFor(userName, spaceName, date, 1);
}

QString CNQVManager::buildFileNameForSpace(const QString& userName, const QString& spaceName, const QDate& date,
                                           const QString& globalSpaceID)
{
    if (buildFileName(userName, spaceName, date).isEmpty())
        return QString();
    for (int suffix = 1; suffix <= kMaxNameSuffix; ++suffix) {
        const QString path = fileNameFor(userName, spaceName, date, suffix);
        if (!QFileInfo::exists(path))
            return path;
        QDomDocument existing;
        // A file that cannot be read is kept: it may hold the only copy of
        // another space's data.
        if (readDocument(path, existing)
            && textOf(existing, CGlobalData::getGlobalSpaceIdTag()).compare(globalSpaceID, Qt::CaseInsensitive) == 0)
            return path;
    }
    KL_CRITICAL << "no free recovery file name for" << quoted(spaceName);
    return QString();
}

bool CNQVManager::readDocument(const QString& path, QDomDocument& document, bool* underFormerKey)
{
    const QString userName = CGlobalData::instance()->getUserName();
    const QStringList passPhrases = QStringList{CNQVPassPhrase::current()} + CNQVPassPhrase::former();
    for (int i = 0; i < passPhrases.size(); ++i) {
        CUserSpecificDataCrypter crypter(userName, passPhrases.at(i));
        CEncryptedXMLReader reader(&crypter);
        if (!reader.readFileEncrypted(path, &crypter))
            continue;
        QDomDocument loaded;
        if (reader.getDocument(loaded)) {
            document = loaded;
            if (underFormerKey)
                *underFormerKey = i > 0;
            return true;
        }
    }
    return false;
}

bool CNQVManager::rewriteUnderCurrentKey(const QString& path, const QDomDocument& document)
{
    CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), CNQVPassPhrase::current());
    CEncryptedXMLWriter writer(&crypter);
    // Token by token, so that the file keeps every element it had, also those
    // this version does not read back.
    QXmlStreamReader reader(document.toByteArray());
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isWhitespace())
            writer.writeCurrentToken(reader);
    }
    if (reader.hasError() || !CPrivateFiles::writeEncryptedXML(path, writer, &crypter, true)) {
        KL_CRITICAL << "failed to write the recovery file under the current key" << quoted(path);
        return false;
    }
    KL_DEBUG << "recovery file written under the current key" << quoted(path);
    return true;
}

bool CNQVManager::rewriteFormerFiles()
{
    QStringList folders{CGlobalData::instance()->getNQVPath(true)};
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (settings->hasDepotFilesPaths())
        folders << settings->getNQVFilesPath();
    bool allRewritten = true;
    for (const QString& folder : qAsConst(folders)) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        while (files.hasNext()) {
            const QString path = QFileInfo(files.next()).absoluteFilePath();
            QDomDocument document;
            bool former = false;
            if (readDocument(path, document, &former) && former && !rewriteUnderCurrentKey(path, document))
                allRewritten = false;
        }
    }
    // The installation's own key goes only when no file needs it any more.
    return allRewritten && CNQVPassPhrase::removeInstallationKey();
}

bool CNQVManager::readFromFile()
{
    if (!QFileInfo::exists(m_FilePath))
        return true;
    QDomDocument document;
    bool former = false;
    if (!readDocument(m_FilePath, document, &former)) {
        KL_CRITICAL << "failed to read nqv-file" << quoted(m_FilePath);
        return false;
    }
    if (!fillFrom(document))
        return false;
    // A file under a former key is written again as soon as it is read.
    if (former)
        rewriteUnderCurrentKey(m_FilePath, document);
    return true;
}

bool CNQVManager::fillFrom(const QDomDocument& document)
{
    const auto fillText = [&](QString& field, const QString& tag) {
        if (!hasElement(document, tag)) {
            KL_CRITICAL << "no" << tag << "in" << quoted(m_FilePath);
            return false;
        }
        if (field.isEmpty())
            field = textOf(document, tag);
        return true;
    };
    const QString fileGlobalID = textOf(document, CGlobalData::getGlobalSpaceIdTag());
    if (!m_GlobalSpaceID.isEmpty() && hasElement(document, CGlobalData::getGlobalSpaceIdTag())
        && fileGlobalID.compare(m_GlobalSpaceID, Qt::CaseInsensitive) != 0) {
        KL_CRITICAL << "recovery file" << quoted(m_FilePath) << "belongs to another space" << quoted(fileGlobalID);
        return false;
    }
    if (!fillText(m_SpaceName, CGlobalData::getSpaceNameTag()) ||
        !fillText(m_OriginalName, CGlobalData::getOriginalNameTag()) ||
        !fillText(m_SpaceURL, CGlobalData::getSpaceURLTag()) ||
        !fillText(m_GlobalSpaceID, CGlobalData::getGlobalSpaceIdTag()) ||
        !fillText(m_GlobalOwnerName, CGlobalData::getGlobalOwnerNameTag()))
        return false;
    if (!hasElement(document, CGlobalData::getSpaceKeyTag()))
        return false;
    if (m_SpaceKey.isEmpty())
        m_SpaceKey = textOf(document, CGlobalData::getSpaceKeyTag()).toLatin1();
    if (!fillText(m_SpacePassword, CGlobalData::getSpacePasswordTag()))
        return false;
    if (hasElement(document, CGlobalData::getSpaceVersionRegularTag())) {
        if (m_SpaceVersionRegular == 0)
            m_SpaceVersionRegular = unsignedOf(document, CGlobalData::getSpaceVersionRegularTag());
    } else if (!hasElement(document, CGlobalData::getSpaceVersionTag())) {
        return false;
    }
    if (!fillText(m_SpaceType, CGlobalData::getSpaceTypeTag()))
        return false;
    if (!hasElement(document, CGlobalData::getSpaceRightsTag()))
        return false;
    if (m_SpaceRights == 0)
        m_SpaceRights = qint32(unsignedOf(document, CGlobalData::getSpaceRightsTag()));
    if (!hasElement(document, CGlobalData::getSpacePathTag())) {
        KL_CRITICAL << "no spaceroot";
    } else if (m_SpacePath.isEmpty()) {
        m_SpacePath = textOf(document, CGlobalData::getSpacePathTag());
    }
    if (hasElement(document, CGlobalData::getOnlyMetaTag())) {
        m_OnlyMeta = textOf(document, CGlobalData::getOnlyMetaTag()) == QLatin1String("1");
    } else {
        KL_CRITICAL << "no metaTag";
    }
    if (hasElement(document, CGlobalData::getOnlyCurrentTag())) {
        m_OnlyCurrent = textOf(document, CGlobalData::getOnlyCurrentTag()) == QLatin1String("1");
    } else {
        KL_CRITICAL << "no currentTag";
    }
    if (m_GlobalDepotID.isEmpty()) {
        const QString version = document.documentElement().attribute(QStringLiteral("version"));
        if (version == QLatin1String("1.0")) {
            KL_WARNING << "Old NQV! No GlobalDepotID!";
        } else if (hasElement(document, CGlobalData::getGlobalDepotIdTag())) {
            m_GlobalDepotID = textOf(document, CGlobalData::getGlobalDepotIdTag()).toLatin1();
        } else {
            KL_CRITICAL << "no GlobalDepotID";
        }
    }
    if (m_VersionCount == 0) {
        if (hasElement(document, CGlobalData::getVersionCountTag())) {
            m_VersionCount = unsignedOf(document, CGlobalData::getVersionCountTag());
        } else {
            KL_WARNING << "Old NQV! No VersionCount!";
        }
        if (m_VersionCount == 0)
            m_VersionCount = kUnlimitedVersionCount;
    }
    if (m_Authentication == 0) {
        if (hasElement(document, CGlobalData::getAuthenticationTag())) {
            m_Authentication = qint32(unsignedOf(document, CGlobalData::getAuthenticationTag()));
        } else {
            KL_WARNING << "Old NQV! No Authentication!";
            m_Authentication = kDefaultAuthentication;
        }
    }
    if (m_LogPageSize == 0) {
        if (hasElement(document, CGlobalData::getLogPageSizeTag())) {
            m_LogPageSize = unsignedOf(document, CGlobalData::getLogPageSizeTag());
        } else {
            KL_WARNING << "Old NQV! No LogPageSize!";
            m_LogPageSize = kDefaultLogPageSize;
        }
    }
    return true;
}

void CNQVManager::writeDocument(QXmlStreamWriter& writer) const
{
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("document"));
    writer.writeAttribute(QStringLiteral("distributor"), QStringLiteral("KvL"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    writer.writeTextElement(CGlobalData::getSpaceNameTag(), m_SpaceName);
    writer.writeTextElement(CGlobalData::getOriginalNameTag(), m_OriginalName);
    writer.writeTextElement(CGlobalData::getSpaceURLTag(), m_SpaceURL);
    writer.writeTextElement(CGlobalData::getGlobalSpaceIdTag(), m_GlobalSpaceID);
    writer.writeTextElement(CGlobalData::getGlobalOwnerIdTag(), m_GlobalOwnerID);
    writer.writeTextElement(CGlobalData::getGlobalOwnerNameTag(), m_GlobalOwnerName);
    writer.writeTextElement(CGlobalData::getSpaceKeyTag(), bytesAsText(m_SpaceKey));
    writer.writeTextElement(CGlobalData::getSpacePasswordTag(), m_SpacePassword);
    writer.writeTextElement(CGlobalData::getSpaceTypeTag(), m_SpaceType);
    writer.writeTextElement(CGlobalData::getSpaceRightsTag(), QString::number(m_SpaceRights));
    writer.writeTextElement(CGlobalData::getSpaceVersionTag(), QString::number(m_SpaceVersion));
    writer.writeTextElement(CGlobalData::getSpaceVersionRegularTag(), QString::number(m_SpaceVersionRegular));
    writer.writeTextElement(CGlobalData::getGlobalDepotIdTag(), bytesAsText(m_GlobalDepotID));
    writer.writeTextElement(CGlobalData::getOnlyCurrentTag(), QString::number(m_OnlyCurrent ? 1 : 0));
    writer.writeTextElement(CGlobalData::getOnlyMetaTag(), QString::number(m_OnlyMeta ? 1 : 0));
    writer.writeTextElement(CGlobalData::getSpacePathTag(), m_SpacePath);
    if (m_VersionCount != 0)
        writer.writeTextElement(CGlobalData::getVersionCountTag(), QString::number(m_VersionCount));
    writer.writeTextElement(CGlobalData::getAuthenticationTag(), QString::number(m_Authentication));
    if (m_LogPageSize != 0)
        writer.writeTextElement(CGlobalData::getLogPageSizeTag(), QString::number(m_LogPageSize));
    writer.writeEndElement();
    writer.writeEndDocument();
}

bool CNQVManager::saveToFile()
{
    const QString passPhrase = CNQVPassPhrase::current();
    bool saved = false;
    if (!passPhrase.isEmpty() && !m_FilePath.isEmpty()) {
        CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), passPhrase);
        CEncryptedXMLWriter writer(&crypter);
        writeDocument(writer);
        saved = CPrivateFiles::writeEncryptedXML(m_FilePath, writer, &crypter, true);
    }
    if (!saved) {
        KL_CRITICAL << "failed to encrypt nqv-file" << quoted(m_FilePath);
        return false;
    }
    CIniFileSettings* settings = CIniFileSettings::instance();
    if (settings->hasDepotFilesPaths()) {
        const QString copy = settings->getNQVFilesPath() + QFileInfo(m_FilePath).fileName();
        QFile source(m_FilePath);
        // The copy is the user's alone, like the original; an existing one stays.
        if (!QFileInfo::exists(copy) && source.open(QIODevice::ReadOnly))
            CPrivateFiles::writeFile(copy, source.readAll());
    }
    return true;
}

CNQVManager* CNQVManager::createFromFile(const QString& path)
{
    std::unique_ptr<CNQVManager> record(new CNQVManager());
    record->m_FilePath = path;
    record->m_SpaceVersion = kFileSpaceVersion;
    if (!QFileInfo::exists(path) || !record->readFromFile())
        return nullptr;
    return record.release();
}

bool CNQVManager::loadInNQVFiles(QList<CNQVManager*>& records)
{
    rewriteFormerFiles();
    QDirIterator files(CGlobalData::instance()->getNQVPath(true),
                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (files.hasNext()) {
        const QString path = QFileInfo(files.next()).absoluteFilePath();
        KL_DEBUG << quoted(path);
        if (CNQVManager* record = createFromFile(path))
            records.append(record);
    }
    return true;
}

CNQVManager* CNQVManager::findRecord(const QList<CNQVManager*>& records, const QString& globalSpaceID)
{
    for (CNQVManager* record : records) {
        KL_DEBUG << quoted(record->m_GlobalSpaceID) << quoted(globalSpaceID);
        if (record->m_GlobalSpaceID.compare(globalSpaceID, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

bool CNQVManager::findNQVForSpace(const QList<CNQVManager*>& records, const QString& globalSpaceID, QString& path)
{
    CNQVManager* record = findRecord(records, globalSpaceID);
    if (!record)
        return false;
    path = record->m_FilePath;
    return true;
}

bool CNQVManager::updateSpaceURLByGlobalSpaceID(const QList<CNQVManager*>& records, const QString& globalSpaceID)
{
    CNQVManager* record = findRecord(records, globalSpaceID);
    if (!record)
        return false;
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    quint32 spaceID = 0;
    QString url;
    // A URL of no known space would make the file useless for recovery.
    if (!spaces->getSpaceIDByGlobalID(globalSpaceID, spaceID) || !spaces->getSpaceURLForSpace(spaceID, url)) {
        KL_CRITICAL << "no space URL for the recovery file of" << quoted(globalSpaceID);
        return false;
    }
    record->m_SpaceURL = url;
    return record->saveToFile();
}

bool CNQVManager::deleteNQVFileByGlobalSpaceID(const QList<CNQVManager*>& records, const QString& globalSpaceID)
{
    CNQVManager* record = findRecord(records, globalSpaceID);
    if (!record)
        return false;
    if (!QFile::remove(record->m_FilePath)) {
        KL_CRITICAL << "could not delete " << quoted(record->m_FilePath);
        return false;
    }
    return true;
}
