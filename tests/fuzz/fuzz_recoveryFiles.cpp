// Fuzz target of a space's recovery file, which the user may copy from
// another installation or keep on a damaged disk: it is read into a record
// or refused.
//
// The first byte picks the form of the rest:
//   0  the file as stored
//   1  plain text, stored encrypted here under this installation's key, so
//      that the fuzzer reaches the record behind the decryption
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "IniFile/CEncryptedXMLReader.h"
#include "IniFile/CGlobalData.h"
#include "app/spaces/CNQVManager.h"
#include "app/spaces/CNQVPassPhrase.h"
#include "cryptography/CUserSpecificDataCrypter.h"
#include "fuzzSeeds.h"

namespace
{
QTemporaryDir* s_Home = nullptr;
QString s_Folder;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray stored(const QByteArray& plain)
{
    CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), CNQVPassPhrase::current());
    QByteArray encrypted, file;
    crypter.encrypt(plain, encrypted);
    QDataStream stream(&file, QIODevice::WriteOnly);
    stream << encrypted;
    return file;
}

QList<QByteArray> seeds()
{
    CNQVManager record;
    record.m_FilePath = s_Folder + QStringLiteral("seed.nqv");
    record.m_SpaceName = QStringLiteral("Projects");
    record.m_SpaceURL = QStringLiteral("davs://depot.example/dav/");
    record.m_GlobalSpaceID = QStringLiteral("GLOBALSPACEA");
    record.m_SpaceKey = "space-key";
    record.m_GlobalOwnerID = QStringLiteral("OWNERDEVICE");
    record.m_SpacePassword = QStringLiteral("p<a>ss&word");
    record.m_SpaceVersion = 1234;
    record.m_OriginalName = QStringLiteral("Projekte");
    record.m_GlobalOwnerName = QStringLiteral("anna::reg.example");
    record.m_LogPageSize = 500;
    if (!record.saveToFile())
        return {};
    const QByteArray file = readFile(record.m_FilePath);
    CUserSpecificDataCrypter crypter(CGlobalData::instance()->getUserName(), CNQVPassPhrase::current());
    CEncryptedXMLReader reader(&crypter);
    QDomDocument document;
    QByteArray plain;
    if (reader.readFileEncrypted(record.m_FilePath, &crypter) && reader.getDocument(document))
        plain = document.toByteArray();
    QFile::remove(record.m_FilePath);
    return {fuzz::withMode(0, file), fuzz::withMode(1, plain)};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    s_Home = new QTemporaryDir();
    qputenv("HOME", s_Home->path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (s_Home->path() + QStringLiteral("/config")).toLocal8Bit());
    QDir::setCurrent(s_Home->path());
    CGlobalData::instance()->setUserName(QStringLiteral("Anna"));
    s_Folder = CGlobalData::instance()->getNQVPath(true);
    QDir().mkpath(s_Folder);
    fuzz::writeSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString path = s_Folder + QStringLiteral("input.nqv");
    {
        QFile file(path);
        fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file is written");
        file.write(data[0] & 1 ? stored(bytes) : bytes);
    }
    const std::unique_ptr<CNQVManager> record(CNQVManager::createFromFile(path));
    return 0;
}
