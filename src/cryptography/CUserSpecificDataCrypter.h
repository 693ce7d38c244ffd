#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/CCrypter.h"
#include "cryptography/CEncryptionSettings.h"
#include "cryptography/IEncryption.h"

// Encrypts with a key derived from the user's name (lower-cased, UTF-8) and a
// passphrase (Latin-1), so that only the same account reads the data. Writes
// the same stored form as CStaticDataCrypter. Not thread-safe.
class CUserSpecificDataCrypter : public IEncryption
{
public:
    CUserSpecificDataCrypter(const QString& userName, const QString& passPhrase,
                             const CEncryptionSettings& settings = CEncryptionSettings());
    ~CUserSpecificDataCrypter() override;
    CUserSpecificDataCrypter(const CUserSpecificDataCrypter&) = delete;
    CUserSpecificDataCrypter& operator=(const CUserSpecificDataCrypter&) = delete;

    bool setUserName(const QString& userName);
    bool setPassPhrase(const QString& passPhrase);
    bool deriveKey();

    bool encrypt(const QByteArray& in, QByteArray& out) override;
    bool decrypt(const QByteArray& in, QByteArray& out) override;
    bool encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv);
    bool decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key);

    bool setEncryptionSettings(const CEncryptionSettings& settings);
    bool applyEncryptionSettings();

private:
    QByteArray m_UserName;
    QByteArray m_PassPhrase;
    QByteArray m_Key;
    CCrypter m_Crypter;
    CEncryptionSettings m_Settings;
};
