#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/CCrypter.h"
#include "cryptography/CEncryptionSettings.h"
#include "cryptography/IEncryption.h"

// A crypter whose key is derived from secrets the caller holds, writing and
// reading the stored form (IV record, cipher-text record). The subclasses
// differ only in what the key is derived from. Not thread-safe: every call
// re-keys the embedded cipher.
class AKeyedDataCrypter : public IEncryption
{
public:
    ~AKeyedDataCrypter() override;
    AKeyedDataCrypter(const AKeyedDataCrypter&) = delete;
    AKeyedDataCrypter& operator=(const AKeyedDataCrypter&) = delete;

    // Replaces the passphrase (Latin-1) and derives the key again.
    bool setPassPhrase(const QString& passPhrase);
    // True when the derived key has exactly the key length of the settings.
    bool deriveKey();

    // The stored form of in, and back; refused while the key's secrets are missing.
    bool encrypt(const QByteArray& in, QByteArray& out) override;
    bool decrypt(const QByteArray& in, QByteArray& out) override;
    // Without the test of the secrets: the derived key and the caller's IV (a
    // random one when empty), both handed back.
    bool encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv);
    // A non-empty key replaces the derived key for this and later calls.
    bool decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key);

    // The next call derives the key again, for the new key length.
    bool setEncryptionSettings(const CEncryptionSettings& settings);
    bool applyEncryptionSettings();

protected:
    AKeyedDataCrypter(const QString& passPhrase, const CEncryptionSettings& settings);

    // Whether the secrets that name the data's owner are given; logs the one
    // that is missing.
    virtual bool hasKeySecrets() const = 0;
    // The digest of the secrets that becomes the key, before it is cut to the
    // key length; false when the secrets do not make one.
    virtual bool deriveKeyMaterial(QByteArray& material) const = 0;

    const QByteArray& getPassPhrase() const { return m_PassPhrase; }
    CCrypter& getCrypter() { return m_Crypter; }

private:
    bool readStored(const QByteArray& in, QByteArray& out);

    QByteArray m_Key;
    QByteArray m_PassPhrase;
    CCrypter m_Crypter;
    CEncryptionSettings m_Settings;
};
