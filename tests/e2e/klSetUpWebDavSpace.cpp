// Sets a WebDAV space up on one client's data folder and database the way the
// space wizard and the registration will: the client's identity, the key file
// of the depot, the space row with its root entry, the members and their
// devices, the space folder and the space's folders on the depot. Run with
// HOME pointing at the client's home folder; the "space" step needs the
// client's database server running (a started client runs it).
//
//   klSetUpWebDavSpace identity <user> <globalDeviceID> <deviceName>
//   klSetUpWebDavSpace space <options>   (see usage())
//
// Exit code 0 on success; every failure is described on stderr.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "IniFile/CServerAccessKeyManager.h"
#include "IniFile/CSpaceCookie.h"
#include "IniFile/CSpaceCookieFile.h"
#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/CTransferUrl2.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/CDBUserEntry.h"
#include "misc/CSafePathComponent.h"
#include "system/CFSVolumeInformation.h"
#include "threading/exceptions/exceptionFrame.h"

namespace
{
constexpr int kDepotTimeoutMs = 30000;
// Every right a member can hold: the creator's and the invited full members'.
constexpr quint32 kAllRights = 2047;
constexpr quint32 kWebDavDepot = 3;
// Content is downloaded as it comes, every version kept.
constexpr quint32 kDownloadEverything = 4;

int fail(const QString& text)
{
    std::fprintf(stderr, "klSetUpWebDavSpace: %s\n", qPrintable(text));
    return 1;
}

struct TMember
{
    QString userName;
    QByteArray deviceID;
    QString deviceName;
};

bool parseMember(const QString& text, TMember& member)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return false;
    member.userName = parts.at(0);
    member.deviceID = parts.at(1).toLatin1();
    member.deviceName = parts.at(2);
    return true;
}

int setUpIdentity(const QStringList& arguments)
{
    if (arguments.size() != 4)
        return fail(QStringLiteral("identity needs <user> <globalDeviceID> <deviceName>"));
    CGlobalData* data = CGlobalData::instance();
    data->setUserName(arguments.at(1));
    data->setGlobalDeviceID(arguments.at(2));
    data->setDeviceName(arguments.at(3));
    data->setRegServerName(QStringLiteral("KorvaluneMaster"));
    if (!data->saveStartupSettings())
        return fail(QStringLiteral("cannot write the start-up settings in ") + data->getDataPath());
    return 0;
}

// One folder request on the depot, answered by the protocol's own signal.
// An existing folder is fine: a second client sets the same space up.
bool makeDepotFolder(const CTransferUrl2& base, const QString& path, QString& error)
{
    CTransferUrl2 url = base;
    url.setPath(path);
    QScopedPointer<AProtocol> protocol(AProtocol::getProtocol(url));
    if (!protocol) {
        error = QStringLiteral("no WebDAV protocol for ") + path;
        return false;
    }
    QEventLoop loop;
    bool exists = false;
    bool answered = false;
    QObject::connect(protocol.data(), &AProtocol::doDirectoryExists, &loop, [&](bool found) {
        exists = found;
        answered = true;
        loop.quit();
    });
    QObject::connect(protocol.data(), &AProtocol::doDirectoryCreated, &loop, [&](bool made) {
        exists = made;
        answered = true;
        loop.quit();
    });
    QObject::connect(protocol.data(), &AProtocol::doInternalError, &loop, [&](AProtocol::TInternalErrorType code) {
        error = QStringLiteral("depot error %1 for %2").arg(int(code)).arg(path);
        loop.quit();
    });
    QObject::connect(protocol.data(), &AProtocol::doTimeOut, &loop, [&] {
        error = QStringLiteral("depot timed out for ") + path;
        loop.quit();
    });
    QTimer::singleShot(kDepotTimeoutMs, &loop, [&] {
        error = QStringLiteral("no depot answer for ") + path;
        loop.quit();
    });
    protocol->directoryExists(url);
    loop.exec();
    if (!answered)
        return false;
    if (exists)
        return true;
    answered = false;
    protocol->createDirectory(url);
    loop.exec();
    if (answered && !exists)
        error = QStringLiteral("the depot did not make ") + path;
    return answered && exists;
}

bool encryptCredential(const QString& plain, QByteArray& stored)
{
    QVariant value;
    if (!CDBSpaceSecrets().encryptKey(QVariant(plain.toLatin1()), value))
        return false;
    stored = value.toByteArray();
    return true;
}

bool insertMember(CDBAPI& db, quint32 spaceID, const TMember& member, quint32& userID, QString& error)
{
    CDBUserEntry user;
    user.m_SpaceID = spaceID;
    user.m_UserName = member.userName;
    user.m_RegServerName = QStringLiteral("KorvaluneMaster");
    user.m_GlobalID = member.userName.toLatin1();
    user.m_UserType = kAllRights;
    user.m_UserStatus = 0u;
    if (!db.insertUserEntry(user, userID)) {
        error = QStringLiteral("member row of ") + member.userName;
        return false;
    }
    CDBDeviceEntry device;
    device.m_SpaceID = spaceID;
    device.m_UserID = userID;
    device.m_RegServerDeviceID = 0u;
    device.m_GlobalID = member.deviceID;
    device.m_DeviceName = member.deviceName;
    device.m_DeviceStatus = 0u;
    quint32 deviceID = 0;
    if (!db.insertOrUpdateDeviceEntry(device, deviceID)) {
        error = QStringLiteral("device row of ") + member.userName;
        return false;
    }
    return true;
}

struct TVolume
{
    QString fileSystem;
    quint64 serialNumber = 0;
    int driveType = 0;
};

bool readVolume(const QString& path, TVolume& volume)
{
    QString volumeName;
    quint32 maxComponentLength = 0;
    quint32 flags = 0;
    return CFSVolumeInformation::getVolumeInformationByPath(path, volumeName, volume.fileSystem, volume.serialNumber,
                                                            maxComponentLength, flags)
           && CFSVolumeInformation::getDriveTypeByPath(path, volume.driveType);
}

// The cookie that tells the start-up this folder is still the space's.
bool writeCookie(const QString& rootPath, const QString& deviceID, const QString& spaceID, const TVolume& volume)
{
    CSpaceCookieFile file(rootPath + CGlobalData::getSpaceMetaFolderName() + CGlobalData::getSpaceCookieFileName());
    CSpaceCookie cookie;
    cookie.setMajorVersion(2);
    cookie.setMinorVersion(0);
    cookie.setCreated(QDateTime::currentDateTimeUtc());
    cookie.setPlatform(CSpaceCookie::eLinux);
    cookie.setGlobalDeviceID(deviceID);
    cookie.setGlobalSpaceID(spaceID);
    cookie.setSerialNumber(volume.serialNumber);
    cookie.setDriveType(CSpaceCookie::TDriveType(volume.driveType));
    cookie.setFileSystem(volume.fileSystem);
    return file.addCookie(cookie) && file.saveFile();
}

int setUpSpace(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption depot(QStringLiteral("depot"), QStringLiteral("host URL (http://host:port/)"), "url");
    const QCommandLineOption depotUser(QStringLiteral("depot-user"), QStringLiteral("depot account"), "name");
    const QCommandLineOption depotPassword(QStringLiteral("depot-password"), QStringLiteral("depot password"), "pw");
    const QCommandLineOption startDir(QStringLiteral("start-dir"), QStringLiteral("depot folder of the spaces"), "dir");
    const QCommandLineOption depotID(QStringLiteral("depot-id"), QStringLiteral("global depot id"), "id");
    const QCommandLineOption spaceName(QStringLiteral("space-name"), QStringLiteral("space name"), "name");
    const QCommandLineOption spaceID(QStringLiteral("space-id"), QStringLiteral("global space id"), "id");
    const QCommandLineOption spaceKey(QStringLiteral("space-key"), QStringLiteral("space key"), "key");
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("local space folder"), "path");
    const QCommandLineOption localMember(QStringLiteral("local"), QStringLiteral("user:device:name here"), "m");
    const QCommandLineOption otherMember(QStringLiteral("member"), QStringLiteral("user:device:name"), "m");
    const QCommandLineOption makeFolders(QStringLiteral("make-depot-folders"),
                                         QStringLiteral("create the space's folders on the depot"));
    parser.addOptions({depot, depotUser, depotPassword, startDir, depotID, spaceName, spaceID, spaceKey, root,
                       localMember, otherMember, makeFolders});
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    for (const QCommandLineOption* option :
         {&depot, &depotUser, &depotPassword, &startDir, &depotID, &spaceName, &spaceID, &spaceKey, &root,
          &localMember}) {
        if (parser.value(*option).isEmpty())
            return fail(QStringLiteral("--%1 is missing").arg(option->names().first()));
    }
    TMember local;
    if (!parseMember(parser.value(localMember), local))
        return fail(QStringLiteral("--local must be user:device:name"));
    QList<TMember> members{local};
    for (const QString& text : parser.values(otherMember)) {
        TMember member;
        if (!parseMember(text, member))
            return fail(QStringLiteral("--member must be user:device:name"));
        members.append(member);
    }

    CGlobalData* data = CGlobalData::instance();
    if (data->getUserName() != local.userName || data->getGlobalDeviceID() != QString::fromLatin1(local.deviceID))
        return fail(QStringLiteral("the client's identity is not %1 (run the identity step first)").arg(local.userName));
    CDBSpaceSecrets::setAccountName(local.userName);

    const QUrl host(parser.value(depot));
    if (!host.isValid() || host.scheme() != QLatin1String("http"))
        return fail(QStringLiteral("--depot must be an http URL"));
    const QString hostUrl = host.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::StripTrailingSlash)
                      + QLatin1Char('/');
    const QString folder = parser.value(startDir).toLower();
    const QString name = parser.value(spaceName);
    // Both become folders on the depot and on the disk.
    if (!CSafePathComponent::isSafe(folder) || !CSafePathComponent::isSafe(name))
        return fail(QStringLiteral("--start-dir and --space-name must each be one plain folder name"));

    // The depot's key file, as the WebDAV access dialog writes it.
    const QString keyFolder = data->getServerAccessKeysPath(true);
    if (!QDir().mkpath(keyFolder))
        return fail(QStringLiteral("cannot make ") + keyFolder);
    CServerAccessKeyFile key(keyFolder + QStringLiteral("e2e") + CGlobalData::getSakwExtension());
    key.setCryptUserName(local.userName);
    key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
    key.setType(CServerAccessKeyFile::eWebDAV);
    key.setDefault(false);
    key.setDistributor(data->getDistributor());
    key.setVersion(QStringLiteral("2.0"));
    key.setCreated(QDateTime::currentDateTimeUtc());
    key.setGlobalDepotID(parser.value(depotID).toLatin1());
    key.setHostUrl(hostUrl);
    key.setHostName(QStringLiteral("e2e depot"));
    key.setUserName(parser.value(depotUser));
    key.setPassword(parser.value(depotPassword));
    key.setStartDir(folder);
    key.setOwnerName(local.userName);
    key.setLogPageSize(2000);
    key.setAuthentication(1);
    if (!key.save(true, true))
        return fail(QStringLiteral("cannot write the key file ") + key.getFileName());
    CServerAccessKeyManager::instance()->reloadFiles();

    // The space's folders on the depot, with the protocol objects of the transfer side.
    CTransferUrl2 base;
    base.setUrl(hostUrl);
    base.setType(CTransferUrl2::eDAV);
    base.setUserName(parser.value(depotUser));
    base.setPassword(parser.value(depotPassword));
    const QString spacePath = QStringLiteral("/%1/%2/").arg(folder, name);
    if (parser.isSet(makeFolders)) {
        QString error;
        for (const QString& path : {QStringLiteral("/%1/").arg(folder), spacePath, spacePath + QStringLiteral("data/"),
                                    spacePath + QStringLiteral("log/")}) {
            if (!makeDepotFolder(base, path, error))
                return fail(error);
        }
    }

    // The local folder with its meta and exchange folders.
    QString rootPath = QDir::cleanPath(parser.value(root)) + QLatin1Char('/');
    for (const QString& path : {rootPath, rootPath + CGlobalData::getSpaceExchangeInFolder(),
                                rootPath + CGlobalData::getSpaceExchangeOutFolder()}) {
        if (!QDir().mkpath(path))
            return fail(QStringLiteral("cannot make ") + path);
    }

    TVolume volume;
    if (!readVolume(rootPath, volume))
        return fail(QStringLiteral("cannot read the volume of ") + rootPath);
    if (!writeCookie(rootPath, QString::fromLatin1(local.deviceID), parser.value(spaceID), volume))
        return fail(QStringLiteral("cannot write the space cookie in ") + rootPath);

    // The rows, as the core makes them for a new space and a join.
    const QString databaseUrl = QStringLiteral("%1:%2%3").arg(host.host()).arg(host.port(80)).arg(spacePath);
    QByteArray storedUser;
    QByteArray storedPassword;
    if (!encryptCredential(parser.value(depotUser), storedUser)
        || !encryptCredential(parser.value(depotPassword), storedPassword))
        return fail(QStringLiteral("cannot encrypt the depot credentials"));
    const QByteArray globalSpaceID = parser.value(spaceID).toLatin1();
    QString error;
    const bool done = catchAndLog("set up space", false, [&] {
        CDBAPI db(QStringLiteral("SpaceSetUp"), QString());
        quint32 newSpaceID = 0;
        quint32 rootFileID = 0;
        if (!db.createSpaceWithRoot(name, name, name, databaseUrl, globalSpaceID, rootPath, globalSpaceID,
                                    parser.value(spaceKey).toLatin1(), kWebDavDepot, parser.value(depotID).toLatin1(),
                                    storedUser, storedPassword, newSpaceID, rootFileID, 1000, 0, 30, 1, QString(),
                                    4294967295u, kDownloadEverything)) {
            error = QStringLiteral("space row");
            return false;
        }
        CDBSpaceMetaEntry fileSystem;
        fileSystem.m_SpaceID = newSpaceID;
        fileSystem.m_Type = QByteArray("KL2_INTERNAL_FILESYSTEM");
        fileSystem.m_Name = QByteArray("SPACE_FS");
        fileSystem.m_Value = volume.fileSystem;
        if (!db.insertSpaceMetaEntry(fileSystem)) {
            error = QStringLiteral("space meta row");
            return false;
        }
        for (const TMember& member : qAsConst(members)) {
            quint32 userID = 0;
            if (!insertMember(db, newSpaceID, member, userID, error))
                return false;
        }
        if (!db.updateUserInTblSpace(newSpaceID, local.userName) || !db.updateOwnerInTblSpace(newSpaceID, members.first().userName)) {
            error = QStringLiteral("local user of the space");
            return false;
        }
        return true;
    });
    if (!done)
        return fail(QStringLiteral("database: ") + (error.isEmpty() ? QStringLiteral("see the log") : error));
    const QString archive = CArchiveManager::getArchivPath(true, true) + QString::fromLatin1(globalSpaceID);
    if (!QDir().mkpath(archive))
        return fail(QStringLiteral("cannot make ") + archive);
    std::printf("space %s set up at %s\n", qPrintable(name), qPrintable(rootPath));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString step = arguments.value(1);
    if (step == QLatin1String("identity"))
        return setUpIdentity(arguments.mid(1));
    if (step == QLatin1String("space"))
        return setUpSpace(arguments.mid(1));
    return fail(QStringLiteral("usage: klSetUpWebDavSpace identity <user> <device> <name> | space <options>"));
}
