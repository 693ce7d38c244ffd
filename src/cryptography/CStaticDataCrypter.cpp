#include "cryptography/CStaticDataCrypter.h"

#include "cryptography/CCryptographicKeyGenerator.h"
#include "cryptography/CStoredCrypterForm.h"
#include "threading/logging/createLogStream.h"

CStaticDataCrypter::CStaticDataCrypter()
    : m_Crypter(CEncryptionSettings())
{
}

CStaticDataCrypter::CStaticDataCrypter(const QString& passPhrase, const CEncryptionSettings& settings)
    : m_PassPhrase(passPhrase.toLatin1())
    , m_Crypter(settings)
    , m_Settings(settings)
{
    deriveKey();
}

CStaticDataCrypter::~CStaticDataCrypter() = default;

bool CStaticDataCrypter::setPassPhrase(const QString& passPhrase)
{
    m_PassPhrase = passPhrase.toLatin1();
    return deriveKey();
}

bool CStaticDataCrypter::deriveKey()
{
    m_Key.clear();
    // No passphrase, no key: an empty key would make the cipher pick a random one.
    if (m_PassPhrase.isEmpty())
        return false;
    QByteArray key;
    if (!CCryptographicKeyGenerator::generateKey(m_PassPhrase, key, CHasher::eSHA256))
        return false;
    const int length = m_Settings.getKeyLength();
    m_Key = key.left(length);
    return m_Key.size() == length;
}

bool CStaticDataCrypter::encrypt(const QByteArray& in, QByteArray& out)
{
    if (m_PassPhrase.isEmpty()) {
        KL_CRITICAL << "no passphrase supplied ...";
        return false;
    }
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    if (m_Key.isEmpty()) {
        KL_CRITICAL << "failed to init encryption ...";
        return false;
    }
    QByteArray key = m_Key;
    QByteArray iv;
    return CStoredCrypterForm::write(m_Crypter, key, iv, in, out);
}

bool CStaticDataCrypter::decrypt(const QByteArray& in, QByteArray& out)
{
    if (m_PassPhrase.isEmpty()) {
        KL_CRITICAL << "no passphrase supplied ...";
        return false;
    }
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to decrypt ...";
        return false;
    }
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    return CStoredCrypterForm::read(m_Crypter, m_Key, in, out);
}

bool CStaticDataCrypter::encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv)
{
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    key = m_Key;
    return CStoredCrypterForm::write(m_Crypter, key, iv, in, out);
}

bool CStaticDataCrypter::decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key)
{
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to decrypt ...";
        return false;
    }
    if (!key.isEmpty()) {
        KL_DEBUG << "using key";
        m_Key = key;
    }
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    return CStoredCrypterForm::read(m_Crypter, m_Key, in, out);
}

bool CStaticDataCrypter::encryptKLPS(const QByteArray& in, QByteArray& out)
{
    if (m_PassPhrase.isEmpty()) {
        KL_CRITICAL << "no passphrase supplied ...";
        return false;
    }
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    out.clear();
    QByteArray digest;
    if (!CCryptographicKeyGenerator::generateKey(m_PassPhrase, digest, CHasher::eMD5))
        return false;
    // 32 hex characters serve as 32 key bytes; this key is for this call only.
    QByteArray key = digest.toHex().toUpper();
    QByteArray iv;
    if (!m_Crypter.initEncryption(key, iv)) {
        KL_CRITICAL << "failed to init encryption ...";
        return false;
    }
    return m_Crypter.encryptAll(in, out);
}

bool CStaticDataCrypter::setEncryptionSettings(const CEncryptionSettings& settings)
{
    m_Settings = settings;
    m_Crypter.setEncryptionSettings(m_Settings);
    // Derived again, for the new key length, by the next call.
    m_Key.clear();
    return true;
}

bool CStaticDataCrypter::applyEncryptionSettings()
{
    return m_Crypter.setEncryptionSettings(m_Settings);
}
