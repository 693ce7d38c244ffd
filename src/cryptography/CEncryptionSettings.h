#pragma once

#include <QString>
#include <QtGlobal>

// Chooses the symmetric cipher, its block mode and padding. Every place in the
// system uses the defaults: AES with a 256-bit key, CBC, PKCS7.
class CEncryptionSettings
{
public:
    enum TAlgorithm : qint32
    {
        eAES256 = 0,
        eAES192 = 1,
        eAES128 = 2,
        eBlowfish = 3,
        eDES = 4,
        eTripleDES = 5
    };

    // The numbers of the cipher library's modes.
    enum TCipherMode : qint32
    {
        eCBC = 0,
        eCFB = 1,
        eECB = 2,
        eOFB = 3
    };

    enum TPadding : qint32
    {
        eNoPadding = 0,
        ePKCS7 = 1
    };

    CEncryptionSettings(TAlgorithm algorithm = eAES256, TCipherMode cipherMode = eCBC, TPadding padding = ePKCS7);
    virtual ~CEncryptionSettings();
    CEncryptionSettings(const CEncryptionSettings&) = default;
    CEncryptionSettings& operator=(const CEncryptionSettings&) = default;

    TAlgorithm getAlgorithm() const { return m_Algorithm; }
    TCipherMode getCipherMode() const { return m_CipherMode; }
    TPadding getPadding() const { return m_Padding; }
    void setAlgorithm(TAlgorithm algorithm) { m_Algorithm = algorithm; }
    void setCipherMode(TCipherMode cipherMode) { m_CipherMode = cipherMode; }
    void setPadding(TPadding padding) { m_Padding = padding; }

    // The cipher library's name of an algorithm; "aes256" for an unknown value.
    static QString algorithmName(TAlgorithm algorithm);
    // Key and IV length in bytes; 0 for an unknown algorithm, so that its keys
    // and IVs are refused.
    static int keyLength(TAlgorithm algorithm);
    static int ivLength(TAlgorithm algorithm);

    int getKeyLength() const { return keyLength(m_Algorithm); }
    int getIVLength() const { return ivLength(m_Algorithm); }

private:
    TAlgorithm m_Algorithm;
    TCipherMode m_CipherMode;
    TPadding m_Padding;
};
