#pragma once

#include <QByteArray>
#include <QString>

#include "cryptography/AKeyedDataCrypter.h"
#include "cryptography/CEncryptionSettings.h"

// Encrypts with a key derived from the user's name (lower-cased, UTF-8) and a
// passphrase (Latin-1), so that only the same account reads the data. Writes
// the same stored form as CStaticDataCrypter.
class CUserSpecificDataCrypter : public AKeyedDataCrypter
{
public:
    CUserSpecificDataCrypter(const QString& userName, const QString& passPhrase,
                             const CEncryptionSettings& settings = CEncryptionSettings());
    ~CUserSpecificDataCrypter() override;

    // Replaces the user name and derives the key again.
    bool setUserName(const QString& userName);

protected:
    bool hasKeySecrets() const override;
    bool deriveKeyMaterial(QByteArray& material) const override;

private:
    QByteArray m_UserName;
};
