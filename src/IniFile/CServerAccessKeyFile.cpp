#include "IniFile/CServerAccessKeyFile.h"

#include <QFile>
#include <QMap>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CPrivateFiles.h"
#include "cryptography/CStaticDataCrypter.h"
#include "cryptography/CUserSpecificDataCrypter.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const QString kDateFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

} // namespace

CServerAccessKeyFile::CServerAccessKeyFile()
    : m_Created(QDateTime::currentDateTime())
    , m_RepositoryCreated(QDateTime::currentDateTimeUtc())
{
}

CServerAccessKeyFile::CServerAccessKeyFile(const QString& fileName)
    : CServerAccessKeyFile()
{
    m_FileName = fileName;
}

CServerAccessKeyFile::CServerAccessKeyFile(const CServerAccessKeyFile& other)
    : m_FileName(other.m_FileName)
    , m_Version(other.m_Version)
    , m_ClientVersion(other.m_ClientVersion)
    , m_Distributor(other.m_Distributor)
    , m_Created(other.m_Created)
    , m_Type(other.m_Type)
    , m_IsDefault(other.m_IsDefault)
    , m_HostUrl(other.m_HostUrl)
    , m_HostName(other.m_HostName)
    , m_Password(other.m_Password)
    , m_RepositoryName(other.m_RepositoryName)
    , m_OwnerName(other.m_OwnerName)
    , m_RepositoryID(other.m_RepositoryID)
    , m_RepositorySize(other.m_RepositorySize)
    , m_RepositoryTraffic(other.m_RepositoryTraffic)
    , m_RepositoryCreated(other.m_RepositoryCreated)
    , m_ContractNumber(other.m_ContractNumber)
    , m_AdminLink(other.m_AdminLink)
    , m_ShopLink(other.m_ShopLink)
    , m_ServerDistributor(other.m_ServerDistributor)
    , m_LoadedWithStaticKey(other.m_LoadedWithStaticKey)
    , m_UserName(other.m_UserName)
    , m_StartDir(other.m_StartDir)
    , m_LogPageSize(other.m_LogPageSize)
    , m_Authentication(other.m_Authentication)
    , m_GlobalDepotID(other.m_GlobalDepotID)
    , m_UserSpecific(true)
    , m_DoduType(other.m_DoduType)
{
}

CServerAccessKeyFile& CServerAccessKeyFile::operator=(const CServerAccessKeyFile& other) = default;

CServerAccessKeyFile::~CServerAccessKeyFile() = default;

// ---- Conversions --------------------------------------------------------------

QString CServerAccessKeyFile::protocolToString(int code)
{
    switch (code) {
    case eHttp:
        return QStringLiteral("http");
    case eHttps:
        return QStringLiteral("https");
    case eWebDAV:
        return QStringLiteral("webdav");
    case eWebDAVs:
        return QStringLiteral("webdavs");
    case eKlp:
        return QStringLiteral("klp");
    default:
        return QString();
    }
}

int CServerAccessKeyFile::parseProtocol(const QString& text)
{
    // Both host-server kinds read back as 1; the rest of the system treats 1
    // as the host server.
    if (text == QLatin1String("http") || text == QLatin1String("https"))
        return eHttp;
    if (text == QLatin1String("webdav"))
        return eWebDAV;
    if (text == QLatin1String("webdavs"))
        return eWebDAVs;
    if (text == QLatin1String("klp"))
        return eKlp;
    return eNone;
}

QString CServerAccessKeyFile::dateToString(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return QString();
    return dateTime.toUTC().toString(kDateFormat);
}

QDateTime CServerAccessKeyFile::dateFromString(const QString& text)
{
    // Date and time are taken apart so that a wall-clock time the local zone
    // skips (a daylight-saving gap) still reads as the UTC instant it names.
    if (text.size() != kDateFormat.size() || text.at(10) != QLatin1Char(' '))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

// ---- Writing ------------------------------------------------------------------

void CServerAccessKeyFile::writeHeader(CEncryptedXMLWriter& writer)
{
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("document"));
    writer.writeAttribute(QStringLiteral("distributor"), m_Distributor);
    writer.writeAttribute(QStringLiteral("type"), protocolToString(m_Type));
    writer.writeAttribute(QStringLiteral("default"), m_IsDefault ? QStringLiteral("true") : QStringLiteral("false"));
    writer.writeAttribute(QStringLiteral("version"), m_Version);
    writer.writeAttribute(QStringLiteral("clientVersion"), m_ClientVersion);
    writer.writeAttribute(QStringLiteral("created"), dateToString(m_Created));
}

void CServerAccessKeyFile::writeCommonServerElements(CEncryptedXMLWriter& writer, bool withPageSize)
{
    writer.writeTextElement(QStringLiteral("globalDepotID"), QString::fromLatin1(m_GlobalDepotID.constData()));
    if (withPageSize) {
        writer.writeTextElement(QStringLiteral("logPageSize"), QString::number(m_LogPageSize));
        writer.writeTextElement(QStringLiteral("authentication"), QString::number(m_Authentication));
    }
    writer.writeTextElement(QStringLiteral("HostUrl"), m_HostUrl);
    writer.writeTextElement(QStringLiteral("HostName"), m_HostName);
    writer.writeTextElement(QStringLiteral("Password"), m_Password);
    writer.writeTextElement(QStringLiteral("OwnerName"), m_OwnerName);
}

void CServerAccessKeyFile::writeHostServerData(CEncryptedXMLWriter& writer)
{
    writeHeader(writer);
    writeCommonServerElements(writer, true);
    writer.writeTextElement(QStringLiteral("RepositoryID"), QString::number(m_RepositoryID));
    writer.writeTextElement(QStringLiteral("RepositoryName"), m_RepositoryName);
    writer.writeTextElement(QStringLiteral("RepositorySize"), QString::number(m_RepositorySize));
    writer.writeTextElement(QStringLiteral("RepositoryTraffic"), QString::number(m_RepositoryTraffic));
    writer.writeTextElement(QStringLiteral("RepositoryCreated"), dateToString(m_RepositoryCreated));
    writer.writeTextElement(QStringLiteral("ContractNumber"), m_ContractNumber);
    writer.writeTextElement(QStringLiteral("AdminLink"), m_AdminLink);
    writer.writeTextElement(QStringLiteral("ShopLink"), m_ShopLink);
    writer.writeTextElement(QStringLiteral("Distributor"), m_ServerDistributor);
    writer.writeEndElement();
    writer.writeEndDocument();
}

void CServerAccessKeyFile::writeWebDAVData(CEncryptedXMLWriter& writer)
{
    writeHeader(writer);
    writeCommonServerElements(writer, true);
    writer.writeTextElement(QStringLiteral("UserName"), m_UserName);
    writer.writeTextElement(QStringLiteral("StartDir"), m_StartDir);
    writer.writeTextElement(QStringLiteral("DoduType"), QString::number(m_DoduType));
    writer.writeEndElement();
    writer.writeEndDocument();
}

void CServerAccessKeyFile::writePersonalServerData(CEncryptedXMLWriter& writer)
{
    writeHeader(writer);
    writeCommonServerElements(writer, false);
    writer.writeTextElement(QStringLiteral("DoduType"), QString::number(m_DoduType));
    writer.writeEndElement();
    writer.writeEndDocument();
}

bool CServerAccessKeyFile::writeData(CEncryptedXMLWriter& writer)
{
    switch (m_Type) {
    case eHttp:
    case eHttps:
        writeHostServerData(writer);
        return true;
    case eWebDAV:
    case eWebDAVs:
        writeWebDAVData(writer);
        return true;
    case eKlp:
        writePersonalServerData(writer);
        return true;
    default:
        KL_CRITICAL << "error";
        return false;
    }
}

// ---- Reading ------------------------------------------------------------------

bool CServerAccessKeyFile::readHostServerData(CEncryptedXMLReader& reader)
{
    QString text;
    if (!reader.getValue(QStringLiteral("HostUrl"), text))
        return false;
    m_HostUrl = text;
    if (!reader.getValue(QStringLiteral("HostName"), text))
        return false;
    m_HostName = text;
    if (!reader.getValue(QStringLiteral("Password"), text))
        return false;
    m_Password = text;
    if (!reader.getValue(QStringLiteral("OwnerName"), text))
        return false;
    m_OwnerName = text;
    bool ok = false;
    if (!reader.getValue(QStringLiteral("RepositoryID"), text))
        return false;
    const quint32 id = text.toUInt(&ok, 10);
    if (!ok)
        return false;
    m_RepositoryID = id;
    if (!reader.getValue(QStringLiteral("RepositoryName"), text))
        return false;
    m_RepositoryName = text;
    if (!reader.getValue(QStringLiteral("RepositorySize"), text))
        return false;
    const quint64 size = text.toULongLong(&ok, 10);
    if (!ok)
        return false;
    m_RepositorySize = size;
    if (!reader.getValue(QStringLiteral("RepositoryTraffic"), text))
        return false;
    const quint64 traffic = text.toULongLong(&ok, 10);
    if (!ok)
        return false;
    m_RepositoryTraffic = traffic;
    if (!reader.getValue(QStringLiteral("RepositoryCreated"), text))
        return false;
    m_RepositoryCreated = dateFromString(text);
    if (!reader.getValue(QStringLiteral("ContractNumber"), text))
        return false;
    m_ContractNumber = text;
    if (!reader.getValue(QStringLiteral("AdminLink"), text))
        return false;
    m_AdminLink = text;
    if (!reader.getValue(QStringLiteral("ShopLink"), text))
        return false;
    m_ShopLink = text;
    if (!reader.getValue(QStringLiteral("Distributor"), text))
        return false;
    m_ServerDistributor = text;
    return true;
}

bool CServerAccessKeyFile::readWebDAVData(CEncryptedXMLReader& reader)
{
    QString text;
    if (!reader.getValue(QStringLiteral("HostName"), text))
        return false;
    m_HostName = text;
    if (!reader.getValue(QStringLiteral("HostUrl"), text))
        return false;
    m_HostUrl = text;
    if (!reader.getValue(QStringLiteral("UserName"), text))
        return false;
    m_UserName = text;
    if (!reader.getValue(QStringLiteral("Password"), text))
        return false;
    m_Password = text;
    if (!reader.getValue(QStringLiteral("OwnerName"), text))
        return false;
    m_OwnerName = text;
    if (!reader.getValue(QStringLiteral("StartDir"), text))
        return false;
    m_StartDir = text;
    return true;
}

bool CServerAccessKeyFile::readPersonalServerData(CEncryptedXMLReader& reader)
{
    QString text;
    if (!reader.getValue(QStringLiteral("HostName"), text))
        return false;
    m_HostName = text;
    if (!reader.getValue(QStringLiteral("HostUrl"), text))
        return false;
    m_HostUrl = text;
    if (!reader.getValue(QStringLiteral("Password"), text))
        return false;
    m_Password = text;
    if (!reader.getValue(QStringLiteral("OwnerName"), text))
        return false;
    m_OwnerName = text;
    return true;
}

bool CServerAccessKeyFile::readData(CEncryptedXMLReader& reader)
{
    QMap<QString, QString> attributes;
    if (!reader.getAttributes(QStringLiteral("document"), attributes))
        return false;
    m_Distributor = attributes.value(QStringLiteral("distributor"));
    m_ClientVersion = attributes.value(QStringLiteral("clientVersion"));
    m_Version = attributes.value(QStringLiteral("version"));
    m_Created = dateFromString(attributes.value(QStringLiteral("created")));
    m_Type = parseProtocol(attributes.value(QStringLiteral("type")));
    m_IsDefault = attributes.value(QStringLiteral("default")) == QLatin1String("true");

    if (m_Version == QLatin1String("1.0")) {
        KL_WARNING << "Old sakh! No GlobalDepotID!";
        KL_WARNING << "Old sakh! No LogPageSize!";
        KL_WARNING << "Old sakh! No Authentication!";
        m_LogPageSize = 2000;
        m_Authentication = 1;
    } else {
        QString text;
        if (!reader.getValue(QStringLiteral("globalDepotID"), text))
            return false;
        m_GlobalDepotID = text.toLatin1();
        m_LogPageSize = reader.getValue(QStringLiteral("logPageSize"), text) ? text.toUInt() : 2000;
        m_Authentication = reader.getValue(QStringLiteral("authentication"), text) ? text.toUInt() : 1;
        if (reader.getValue(QStringLiteral("DoduType"), text))
            m_DoduType = text.toUInt();
    }

    switch (m_Type) {
    case eHttp:
    case eHttps:
        return readHostServerData(reader);
    case eWebDAV:
    case eWebDAVs:
        return readWebDAVData(reader);
    case eKlp:
        return readPersonalServerData(reader);
    default:
        KL_CRITICAL << "error";
        return false;
    }
}

// ---- Files --------------------------------------------------------------------

bool CServerAccessKeyFile::load()
{
    return load(m_FileName);
}

bool CServerAccessKeyFile::load(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path)) {
        KL_CRITICAL << "Error file not found:" << quoted(path);
        return false;
    }
    CUserSpecificDataCrypter userCrypter(m_CryptUserName, m_CryptPassPhrase);
    CStaticDataCrypter staticCrypter(m_CryptPassPhrase);
    CEncryptedXMLReader reader;
    if (!reader.readFileEncrypted(path, &userCrypter)) {
        if (!reader.readFileEncrypted(path, &staticCrypter)) {
            KL_CRITICAL << "failed to encrypt server access key file" << quoted(path);
            return false;
        }
        m_UserSpecific = false;
        m_LoadedWithStaticKey = true;
    }
    return readData(reader);
}

bool CServerAccessKeyFile::loadUnencrypted()
{
    return loadUnencrypted(m_FileName);
}

bool CServerAccessKeyFile::loadUnencrypted(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path)) {
        KL_CRITICAL << "Error file not found:" << quoted(path);
        return false;
    }
    CEncryptedXMLReader reader;
    if (!reader.readFileUnEncrypted(path)) {
        KL_CRITICAL << "failed to load in server access key file data.";
        return false;
    }
    return readData(reader);
}

bool CServerAccessKeyFile::loadFromString(const QString& text)
{
    CEncryptedXMLReader reader;
    if (!reader.loadInUnencryptedXMLByString(text)) {
        KL_CRITICAL << "failed to load in server access key file data.";
        return false;
    }
    return readData(reader);
}

bool CServerAccessKeyFile::save()
{
    return save(m_FileName, m_UserSpecific, true);
}

bool CServerAccessKeyFile::save(bool userSpecific, bool overwrite)
{
    return save(m_FileName, userSpecific, overwrite);
}

bool CServerAccessKeyFile::save(const QString& path, bool userSpecific, bool overwrite)
{
    if (path.isEmpty())
        return false;
    if (!overwrite && QFile::exists(path)) {
        KL_CRITICAL << "Error already exists:" << quoted(path);
        return false;
    }
    CEncryptedXMLWriter writer;
    if (!writeData(writer)) {
        KL_CRITICAL << "failed to write server access file" << quoted(path);
        return false;
    }
    // Written beside the target and renamed over it: a failed save leaves the
    // earlier key in place.
    if (userSpecific) {
        CUserSpecificDataCrypter crypter(m_CryptUserName, m_CryptPassPhrase);
        if (!CPrivateFiles::writeEncryptedXML(path, writer, &crypter)) {
            KL_CRITICAL << "failed to encrypt server access file" << quoted(path);
            return false;
        }
        return true;
    }
    CStaticDataCrypter crypter(m_CryptPassPhrase);
    if (!CPrivateFiles::writeEncryptedXML(path, writer, &crypter)) {
        KL_CRITICAL << "failed to encrypt server access key file" << quoted(path);
        return false;
    }
    return true;
}
