#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/AKeyedDataCrypter.h"
#include "cryptography/CEncryptionSettings.h"

// Encrypts with a key derived from a passphrase alone (SHA-256 of its Latin-1
// bytes), for what every installation must read with a passphrase known to the
// program.
class CStaticDataCrypter : public AKeyedDataCrypter
{
public:
    CStaticDataCrypter();
    explicit CStaticDataCrypter(const QString& passPhrase,
                                const CEncryptionSettings& settings = CEncryptionSettings());
    ~CStaticDataCrypter() override;

    // The bare cipher text under the upper-case hex MD5 of the passphrase,
    // without its IV. Nothing reads it back; not for use with new data.
    bool encryptKLPS(const QByteArray& in, QByteArray& out);

protected:
    bool hasKeySecrets() const override;
    bool deriveKeyMaterial(QByteArray& material) const override;
};
