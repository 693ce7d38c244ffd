#include "cryptography/CEncryptionSettings.h"

CEncryptionSettings::CEncryptionSettings(TAlgorithm algorithm, TCipherMode cipherMode, TPadding padding)
    : m_Algorithm(algorithm)
    , m_CipherMode(cipherMode)
    , m_Padding(padding)
{
}

CEncryptionSettings::~CEncryptionSettings() = default;

QString CEncryptionSettings::algorithmName(TAlgorithm algorithm)
{
    switch (algorithm) {
    case eAES192:
        return QStringLiteral("aes192");
    case eAES128:
        return QStringLiteral("aes128");
    case eBlowfish:
        return QStringLiteral("blowfish");
    case eDES:
        return QStringLiteral("des");
    case eTripleDES:
        return QStringLiteral("tripledes");
    case eAES256:
    default:
        return QStringLiteral("aes256");
    }
}

int CEncryptionSettings::keyLength(TAlgorithm algorithm)
{
    switch (algorithm) {
    case eAES256:
        return 32;
    case eAES192:
    case eTripleDES:
        return 24;
    case eAES128:
        return 16;
    case eBlowfish:
    case eDES:
        return 8;
    default:
        return 0;
    }
}

int CEncryptionSettings::ivLength(TAlgorithm algorithm)
{
    switch (algorithm) {
    case eAES256:
    case eAES192:
    case eAES128:
        return 16;
    case eBlowfish:
    case eDES:
    case eTripleDES:
        return 8;
    default:
        return 0;
    }
}
