#include "cryptography/CStaticDataCrypter.h"

#include "cryptography/CCryptographicKeyGenerator.h"
#include "threading/logging/createLogStream.h"

CStaticDataCrypter::CStaticDataCrypter()
    : AKeyedDataCrypter(QString(), CEncryptionSettings())
{
}

CStaticDataCrypter::CStaticDataCrypter(const QString& passPhrase, const CEncryptionSettings& settings)
    : AKeyedDataCrypter(passPhrase, settings)
{
    deriveKey();
}

CStaticDataCrypter::~CStaticDataCrypter() = default;

bool CStaticDataCrypter::hasKeySecrets() const
{
    if (getPassPhrase().isEmpty()) {
        KL_CRITICAL << "no passphrase supplied ...";
        return false;
    }
    return true;
}

bool CStaticDataCrypter::deriveKeyMaterial(QByteArray& material) const
{
    // No passphrase, no key.
    return !getPassPhrase().isEmpty() &&
           CCryptographicKeyGenerator::generateKey(getPassPhrase(), material, CHasher::eSHA256);
}

bool CStaticDataCrypter::encryptKLPS(const QByteArray& in, QByteArray& out)
{
    if (!hasKeySecrets())
        return false;
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    out.clear();
    QByteArray digest;
    if (!CCryptographicKeyGenerator::generateKey(getPassPhrase(), digest, CHasher::eMD5))
        return false;
    // 32 hex characters serve as 32 key bytes; this key is for this call only.
    QByteArray key = digest.toHex().toUpper();
    QByteArray iv;
    if (!getCrypter().initEncryption(key, iv)) {
        KL_CRITICAL << "failed to init encryption ...";
        return false;
    }
    return getCrypter().encryptAll(in, out);
}
