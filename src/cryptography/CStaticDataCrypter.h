#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/CCrypter.h"
#include "cryptography/CEncryptionSettings.h"
#include "cryptography/IEncryption.h"

// Encrypts with a key derived from a passphrase alone (SHA-256 of its Latin-1
// bytes), for what every installation must read with a passphrase known to the
// program. Not thread-safe: every call re-keys the embedded cipher.
class CStaticDataCrypter : public IEncryption
{
public:
    CStaticDataCrypter();
    explicit CStaticDataCrypter(const QString& passPhrase,
                                const CEncryptionSettings& settings = CEncryptionSettings());
    ~CStaticDataCrypter() override;
    CStaticDataCrypter(const CStaticDataCrypter&) = delete;
    CStaticDataCrypter& operator=(const CStaticDataCrypter&) = delete;

    bool setPassPhrase(const QString& passPhrase);
    bool deriveKey();

    // The stored form (IV record, cipher-text record) of in, and back.
    bool encrypt(const QByteArray& in, QByteArray& out) override;
    bool decrypt(const QByteArray& in, QByteArray& out) override;
    // Without the passphrase test: the derived key and the caller's IV (a
    // random one when empty), both handed back.
    bool encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv);
    // A non-empty key replaces the derived key for this and later calls.
    bool decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key);

    // The bare cipher text under the upper-case hex MD5 of the passphrase,
    // without its IV. Nothing reads it back; not for use with new data.
    bool encryptKLPS(const QByteArray& in, QByteArray& out);

    bool setEncryptionSettings(const CEncryptionSettings& settings);
    bool applyEncryptionSettings();

private:
    QByteArray m_Key;
    QByteArray m_PassPhrase;
    CCrypter m_Crypter;
    CEncryptionSettings m_Settings;
};
