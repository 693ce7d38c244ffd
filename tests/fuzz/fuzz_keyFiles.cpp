// Fuzz target of the files that hold a depot's access key and a space
// folder's cookies: another installation, a copy from elsewhere or a damaged
// disk may have written anything. Loading reads them or refuses them; it never
// takes what it refused.
//
// The first byte picks the reader:
//   0  CServerAccessKeyFile::loadFromString of the rest
//   1  CServerAccessKeyFile::load of the rest as a file
//   2  the same of the rest as plain text, stored encrypted here with the
//      static crypter (the reading behind a decryption that succeeds)
//   3  CSpaceCookieFile::loadFile of the rest as a file
//   4  the same of the rest as plain text, stored encrypted here
#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "IniFile/CSpaceCookieFile.h"
#include "cryptography/CStaticDataCrypter.h"
#include "fuzzSeeds.h"

namespace
{
const QString kPassPhrase = QStringLiteral("fuzzing pass phrase");
QTemporaryDir* s_Folder = nullptr;

QString filePath(const char* name)
{
    return s_Folder->filePath(QString::fromLatin1(name));
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file in the framed form the encrypted XML writer gives.
QByteArray encryptedFile(const QByteArray& plain, const QString& passPhrase)
{
    CStaticDataCrypter crypter(passPhrase);
    QByteArray stored, file;
    crypter.encrypt(plain, stored);
    QDataStream stream(&file, QIODevice::WriteOnly);
    stream << stored;
    return file;
}

// The plain document inside an encrypted file, for the seeds.
QByteArray plainOf(const QString& path, const QString& passPhrase)
{
    CStaticDataCrypter crypter(passPhrase);
    CEncryptedXMLReader reader;
    QDomDocument document;
    if (!reader.readFileEncrypted(path, &crypter) || !reader.getDocument(document))
        return QByteArray();
    return document.toByteArray();
}

QList<QByteArray> keyFileSeeds()
{
    CServerAccessKeyFile key;
    key.setCryptPassPhrase(kPassPhrase);
    key.setVersion(QStringLiteral("2"));
    key.setCreated(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    key.setType(CServerAccessKeyFile::eWebDAVs);
    key.setHostUrl(QStringLiteral("https://dav.example/space/"));
    key.setHostName(QStringLiteral("dav.example"));
    key.setPassword(QStringLiteral("secret"));
    key.setRepositoryName(QStringLiteral("depot"));
    key.setRepositoryID(7);
    const QString path = filePath("seed.key");
    if (!key.save(path, false, true))
        return {};
    const QByteArray plain = plainOf(path, kPassPhrase);
    return {fuzz::withMode(0, plain), fuzz::withMode(1, readFile(path)), fuzz::withMode(2, plain)};
}

QList<QByteArray> cookieSeeds()
{
    const QString path = filePath("seed.cookie");
    CSpaceCookieFile file(path);
    for (quint32 i = 1; i <= 2; ++i) {
        CSpaceCookie cookie;
        cookie.setMajorVersion(2);
        cookie.setCreated(QDateTime(QDate(2024, 5, int(i)), QTime(8, 30)));
        cookie.setGlobalDeviceID(QStringLiteral("DEVICE%1").arg(i));
        cookie.setGlobalSpaceID(QStringLiteral("SPACE%1").arg(i));
        cookie.setSerialNumber(1000 + i);
        cookie.setFileSystem(QStringLiteral("ext4"));
        file.addCookie(cookie);
    }
    if (!file.saveFile())
        return {};
    return {fuzz::withMode(3, readFile(path)), fuzz::withMode(4, plainOf(path, CGlobalData::getSettingsFileKey()))};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    s_Folder = new QTemporaryDir();
    fuzz::writeSeeds(keyFileSeeds() + cookieSeeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 5;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    if (mode <= 2) {
        CServerAccessKeyFile key;
        key.setCryptPassPhrase(kPassPhrase);
        if (mode == 0) {
            key.loadFromString(QString::fromUtf8(bytes));
        } else {
            const QString path = filePath("input.key");
            writeFile(path, mode == 1 ? bytes : encryptedFile(bytes, kPassPhrase));
            key.load(path);
        }
        return 0;
    }
    const QString path = filePath("input.cookie");
    writeFile(path, mode == 3 ? bytes : encryptedFile(bytes, CGlobalData::getSettingsFileKey()));
    CSpaceCookieFile cookies(path);
    cookies.loadFile();
    CSpaceCookie cookie;
    cookies.getCookie(1, cookie);
    return 0;
}
