#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/CHasher.h"

// Turns one or two byte arrays into a key by hashing. Stateless; every call
// holds a cipher-library initialisation of its own, so any thread may call.
class CCryptographicKeyGenerator
{
public:
    CCryptographicKeyGenerator() = delete;

    // name receives the mode's library name ("md5" for a value outside the table).
    static bool isHashModeSupported(const CHasher::THashMode& mode, QString& name);
    // key = digest of data.
    static bool generateKey(const QByteArray& data, QByteArray& key, const CHasher::THashMode& mode);
    // key = digest of the byte-wise interleaving of the digests of first and second.
    static bool generateKey(const QByteArray& first, const QByteArray& second, QByteArray& key,
                            const CHasher::THashMode& mode);
    static bool generateRandomKey(int size, QByteArray& key);

private:
    static QByteArray digest(const QString& name, const QByteArray& data);
};
