// Fuzz target of the device's key store file and of the key blocks servers
// and peers hand over: a damaged store is read as far as it goes, and a block
// is imported whole or refused.
//
// The first byte picks the reader:
//   0  the rest as the key store file, loaded and asked for a key
//   1  VXPGCache::importKey of the rest
//   2  VXPGCache::readPublic of the rest
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "RegServerCom/CSError.h"
#include "RegServerCom/VXPGCache.h"
#include "fuzzSeeds.h"

namespace
{
const QByteArray kPassphrase = "fuzzing store passphrase";
QTemporaryDir* s_Folder = nullptr;

QString storePath(const char* name)
{
    return s_Folder->filePath(QString::fromLatin1(name));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> seeds()
{
    VXPGCache store;
    CSError error;
    const QString path = storePath("seed.store");
    if (!store.initialize(kPassphrase, path, error) || !store.createKey("1#", "fuzz", "device", "key password", error))
        return {};
    const QByteArray block = store.exportPublicKey("device", error);
    return {fuzz::withMode(0, readFile(path)), fuzz::withMode(1, block), fuzz::withMode(2, block)};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    s_Folder = new QTemporaryDir();
    fuzz::writeSeeds(seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString path = storePath("input.store");
    QFile::remove(path);
    QFile::remove(VXPGCache::damagedCopyPath(path));
    VXPGCache store;
    CSError error;
    if (mode == 0) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    if (!store.initialize(kPassphrase, path, error))
        return 0;
    if (mode == 0) {
        store.keyExists("device");
        store.blockOf("device");
    } else if (mode == 1) {
        store.importKey(bytes, error);
    } else {
        QByteArray owner, publicValue;
        store.readPublic(bytes, owner, publicValue, error);
    }
    return 0;
}
