#include "cryptography/CUserSpecificDataCrypter.h"

#include "cryptography/CCryptographicKeyGenerator.h"
#include "cryptography/CStoredCrypterForm.h"
#include "threading/logging/createLogStream.h"

CUserSpecificDataCrypter::CUserSpecificDataCrypter(const QString& userName, const QString& passPhrase,
                                                   const CEncryptionSettings& settings)
    : m_UserName(userName.toLower().toUtf8())
    , m_PassPhrase(passPhrase.toLatin1())
    , m_Crypter(settings)
    , m_Settings(settings)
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

bool CUserSpecificDataCrypter::setPassPhrase(const QString& passPhrase)
{
    m_PassPhrase = passPhrase.toLatin1();
    return deriveKey();
}

bool CUserSpecificDataCrypter::deriveKey()
{
    m_Key.clear();
    QByteArray key;
    if (!CCryptographicKeyGenerator::generateKey(m_UserName, m_PassPhrase, key, CHasher::eSHA256))
        return false;
    const int length = m_Settings.getKeyLength();
    m_Key = key.left(length);
    return m_Key.size() == length;
}

bool CUserSpecificDataCrypter::encrypt(const QByteArray& in, QByteArray& out)
{
    if (m_UserName.isEmpty()) {
        KL_CRITICAL << "no username supplied ...";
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

bool CUserSpecificDataCrypter::decrypt(const QByteArray& in, QByteArray& out)
{
    if (m_UserName.isEmpty()) {
        KL_CRITICAL << "no username supplied ...";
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

bool CUserSpecificDataCrypter::encrypt(const QByteArray& in, QByteArray& out, QByteArray& key, QByteArray& iv)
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

bool CUserSpecificDataCrypter::decrypt(const QByteArray& in, QByteArray& out, const QByteArray& key)
{
    if (in.isEmpty()) {
        KL_CRITICAL << "nothing to decrypt ...";
        return false;
    }
    if (!key.isEmpty())
        m_Key = key;
    out.clear();
    if (m_Key.isEmpty())
        deriveKey();
    return CStoredCrypterForm::read(m_Crypter, m_Key, in, out);
}

bool CUserSpecificDataCrypter::setEncryptionSettings(const CEncryptionSettings& settings)
{
    m_Settings = settings;
    m_Crypter.setEncryptionSettings(m_Settings);
    m_Key.clear();
    return true;
}

bool CUserSpecificDataCrypter::applyEncryptionSettings()
{
    return m_Crypter.setEncryptionSettings(m_Settings);
}
