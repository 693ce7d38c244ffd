#include "cryptography/CUserSpecificDataCrypter.h"

#include "cryptography/CCryptographicKeyGenerator.h"
#include "threading/logging/createLogStream.h"

CUserSpecificDataCrypter::CUserSpecificDataCrypter(const QString& userName, const QString& passPhrase,
                                                   const CEncryptionSettings& settings)
    : AKeyedDataCrypter(passPhrase, settings)
    , m_UserName(userName.toLower().toUtf8())
{
    if (m_UserName.isEmpty()) {
        KL_WARNING << "no username supplied ...";
    }
    deriveKey();
}

CUserSpecificDataCrypter::~CUserSpecificDataCrypter() = default;

bool CUserSpecificDataCrypter::setUserName(const QString& userName)
{
    m_UserName = userName.toLower().toUtf8();
    return deriveKey();
}

bool CUserSpecificDataCrypter::hasKeySecrets() const
{
    // An empty passphrase is not refused here: no key derives from it, so
    // the cipher set-up refuses the call.
    if (m_UserName.isEmpty()) {
        KL_CRITICAL << "no username supplied ...";
        return false;
    }
    return true;
}

bool CUserSpecificDataCrypter::deriveKeyMaterial(QByteArray& material) const
{
    return CCryptographicKeyGenerator::generateKey(m_UserName, getPassPhrase(), material, CHasher::eSHA256);
}
