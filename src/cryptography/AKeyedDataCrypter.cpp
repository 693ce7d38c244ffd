#include "cryptography/AKeyedDataCrypter.h"

#include "cryptography/CStoredCrypterForm.h"
#include "threading/logging/createLogStream.h"

AKeyedDataCrypter::AKeyedDataCrypter(const QString& passPhrase, const CEncryptionSettings& settings)
    : m_PassPhrase(passPhrase.toLatin1())
    , m_Crypter(settings)
    , m_Settings(settings)
{
}

AKeyedDataCrypter::~AKeyedDataCrypter() = default;

bool AKeyedDataCrypter::setPassPhrase(const QString& passPhrase)
{
    m_PassPhrase = passPhrase.toLatin1();
    return deriveKey();
}

bool AKeyedDataCrypter::deriveKey()
{
    m_Key.clear();
    QByteArray material;
    if (!deriveKeyMaterial(material))
        return false;
    const int length = m_Settings.getKeyLength();
    m_Key = material.left(length);
    return m_Key.size() == length;
}

bool AKeyedDataCrypter::encrypt(const QByteArray& in, QByteArray& out)
{
    if (!hasKeySecrets())
        return false;
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to encrypt ...";
        return false;
    }
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    // An empty key would make the cipher pick a random one.
    if (m_Key.isEmpty()) {
        KL_CRITICAL << "failed to init encryption ...";
        return false;
    }
    QByteArray key = m_Key;
    QByteArray iv;
    return CStoredCrypterForm::write(m_Crypter, key, iv, in, out);
}

bool AKeyedDataCrypter::decrypt(const QByteArray& in, QByteArray& out)
{
    if (!hasKeySecrets())
        return false;
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to decrypt ...";
        return false;
    }
    return readStored(in, out);
}

bool AKeyedDataCrypter::encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv)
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

bool AKeyedDataCrypter::decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key)
{
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to decrypt ...";
        return false;
    }
    if (!key.isEmpty()) {
        KL_DEBUG << "using key";
        m_Key = key;
    }
    return readStored(in, out);
}

bool AKeyedDataCrypter::readStored(const QByteArray& in, QByteArray& out)
{
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    return CStoredCrypterForm::read(m_Crypter, m_Key, in, out);
}

bool AKeyedDataCrypter::setEncryptionSettings(const CEncryptionSettings& settings)
{
    m_Settings = settings;
    m_Crypter.setEncryptionSettings(m_Settings);
    m_Key.clear();
    return true;
}

bool AKeyedDataCrypter::applyEncryptionSettings()
{
    return m_Crypter.setEncryptionSettings(m_Settings);
}
