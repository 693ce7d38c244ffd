#include "RegServerCom/VXPGKey.h"

#include <QCryptographicHash>

#include <cstdlib>

#include "RegServerCom/CSBase64.h"
#include "cryptography/CSAESBuffer.h"

namespace {
const QByteArray kCRLF("\r\n");
constexpr int kLine = 76;

QByteArray line(const char* name, const QByteArray& value)
{
    return QByteArray(name) + '=' + value + kCRLF;
}

// Private values pass through here: a buffer this key alone holds is
// wiped before it is freed (a shared one is wiped by its last holder).
void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes.isDetached())
        std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
}
}

VXPGKey::VXPGKey() = default;

VXPGKey::~VXPGKey()
{
    wipe(m_LockedPrivate);
}

QByteArray VXPGKey::md5(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5);
}

QByteArray VXPGKey::aesEncode(const QByteArray& key, const QByteArray& data, CSError& error)
{
    CSAESBuffer aes;
    char* out = nullptr;
    const int length = aes.encode(reinterpret_cast<const unsigned char*>(key.constData()), key.size(),
                                  data.constData(), data.size(), &out);
    if (length < 0) {
        int code = 0;
        const char* text = nullptr;
        aes.getLastError(&code, &text);
        error.set(code, text);
        return QByteArray();
    }
    QByteArray result(out, length);
    std::free(out);
    return result;
}

QByteArray VXPGKey::aesDecode(const QByteArray& key, const QByteArray& data, CSError& error)
{
    CSAESBuffer aes;
    char* out = nullptr;
    const int length = aes.decode(reinterpret_cast<const unsigned char*>(key.constData()), key.size(),
                                  data.constData(), data.size(), &out);
    if (length < 0) {
        int code = 0;
        const char* text = nullptr;
        aes.getLastError(&code, &text);
        error.set(code, text);
        return QByteArray();
    }
    QByteArray result(out, length);
    std::fill(out, out + length, '\0');
    std::free(out);
    return result;
}

QByteArray VXPGKey::armouredBody(const QByteArray& text)
{
    const int empty = text.indexOf("\r\n\r\n");
    if (empty < 0)
        return QByteArray();
    QByteArray body = text.mid(empty + 4);
    const int end = body.indexOf("-----END");
    if (end >= 0)
        body.truncate(end);
    return body;
}

bool VXPGKey::field(const QByteArray& text, const char* name, QByteArray& value)
{
    const QByteArray key(name);
    const int at = text.indexOf(key);
    if (at < 0 || at + key.size() >= text.size() || text.at(at + key.size()) != '=')
        return false;
    const int start = at + key.size() + 1;
    const int end = text.indexOf(kCRLF, start);
    value = text.mid(start, end < 0 ? -1 : end - start);
    return !value.isEmpty();
}

QByteArray VXPGKey::algorithmString() const
{
    const QByteArray bits = QByteArray::number(m_DH.size() * 8);
    return "DH-" + bits + "/AES-" + bits;
}

bool VXPGKey::copyDHError()
{
    m_Error = m_DH.error();
    return false;
}

bool VXPGKey::generate(int bits, const QByteArray& keyCode, const QByteArray& name, const QByteArray& comment,
                       const QByteArray& deviceName)
{
    m_KeyCode = keyCode;
    m_Name = name;
    m_Comment = comment;
    m_DeviceName = deviceName;
    if (!m_DH.generateParameters(bits / 8) || !m_DH.generateKey())
        return copyDHError();
    wipe(m_LockedPrivate);
    m_OwnerPublic.clear();
    return true;
}

QByteArray VXPGKey::publicValue()
{
    return m_OwnerPublic.isEmpty() ? m_DH.getPublicKey() : m_OwnerPublic;
}

QByteArray VXPGKey::writeBlock(const QByteArray& storePassphrase, const QByteArray& keyPassword)
{
    const QByteArray prime = m_DH.getPrime();
    const QByteArray publicKey = m_DH.getPublicKey();
    if (prime.isEmpty() || publicKey.isEmpty()) {
        copyDHError();
        return QByteArray();
    }
    QByteArray inner = line("version", versionString() + '/' + algorithmString()) + line("key-code", m_KeyCode)
                       + line("name", m_Name) + line("comment", m_Comment) + line("devicename", m_DeviceName)
                       + line("dh-prime-number", base64Encode(prime))
                       + line("dh-generator", QByteArray::number(qulonglong(m_DH.getGenerator())))
                       + line("dh-public-key", base64Encode(publicKey));
    QByteArray type("PUBLIC");
    if (!keyPassword.isEmpty()) {
        if (isPublicKey()) {
            m_Error.set(kErrorPrivateRequired, "Private key required");
            return QByteArray();
        }
        QByteArray locked = m_LockedPrivate;
        if (locked.isEmpty()) {
            QByteArray privateValue = m_DH.getPrivateKey();
            if (privateValue.isEmpty()) {
                copyDHError();
                return QByteArray();
            }
            locked = aesEncode(md5(keyPassword), privateValue, m_Error);
            wipe(privateValue);
            if (locked.isEmpty())
                return QByteArray();
        }
        inner += line("dh-private-key", base64Encode(locked));
        type = "PRIVATE";
    }
    const QByteArray encrypted = aesEncode(md5(storePassphrase), inner, m_Error);
    wipe(inner);
    if (encrypted.isEmpty())
        return QByteArray();
    return "-----BEGIN VXPG " + type + " KEY BLOCK-----\r\nVersion: " + versionString() + "\r\n\r\n"
           + base64Encode(encrypted, kLine) + "\r\n-----END VXPG " + type + " KEY BLOCK-----";
}

bool VXPGKey::readBlock(const QByteArray& storePassphrase, const QByteArray& block, bool publicOnly)
{
    const QByteArray encrypted = base64Decode(armouredBody(block));
    QByteArray inner = aesDecode(md5(storePassphrase), encrypted, m_Error);
    if (inner.isEmpty()) {
        if (!m_Error.failed())
            m_Error.set(kErrorExtract, "Cannot extract key information, check password");
        return false;
    }
    QByteArray version, prime, generator, publicKey;
    const bool complete = field(inner, "version", version) && field(inner, "key-code", m_KeyCode)
                          && field(inner, "name", m_Name) && field(inner, "comment", m_Comment)
                          && field(inner, "devicename", m_DeviceName) && field(inner, "dh-prime-number", prime)
                          && m_DH.setPrime(base64Decode(prime)) && field(inner, "dh-generator", generator)
                          && m_DH.setGenerator(generator.toULong());
    if (!complete) {
        wipe(inner);
        m_Error.set(kErrorExtract, "Cannot extract key information, check password");
        return false;
    }
    const int slash = version.indexOf('/');
    const QByteArray algorithm = slash < 0 ? QByteArray() : version.mid(slash + 1);
    if (algorithm != algorithmString()) {
        wipe(inner);
        m_Error.setFormatted(kErrorIncompatible, "Incompatible version '%s', upgrade required", algorithm);
        return false;
    }
    QByteArray lockedText;
    const bool hasPrivate = field(inner, "dh-private-key", lockedText);
    const bool hasPublic = field(inner, "dh-public-key", publicKey);
    wipe(inner);
    if (!hasPublic) {
        m_Error.set(kErrorExtract, "Cannot extract key information, check password");
        return false;
    }
    if (!hasPrivate || publicOnly) {
        if (!m_DH.generateKey())
            return copyDHError();
        wipe(m_LockedPrivate);
        m_OwnerPublic = base64Decode(publicKey);
        return true;
    }
    if (!m_DH.setPublicKey(base64Decode(publicKey)))
        return copyDHError();
    m_LockedPrivate = base64Decode(lockedText);
    m_OwnerPublic.clear();
    return true;
}

bool VXPGKey::unlockPrivateKey(const QByteArray& keyPassword)
{
    if (isPublicKey()) {
        m_Error.set(kErrorPrivateRequired, "Private key required");
        return false;
    }
    if (m_LockedPrivate.isEmpty())
        return true;
    QByteArray privateValue = aesDecode(md5(keyPassword), m_LockedPrivate, m_Error);
    if (privateValue.isEmpty())
        return false;
    const bool set = m_DH.setPrivateKey(privateValue);
    wipe(privateValue);
    if (!set)
        return copyDHError();
    wipe(m_LockedPrivate);
    return true;
}

QByteArray VXPGKey::encryptMessage(const QByteArray& data)
{
    if (m_OwnerPublic.isEmpty()) {
        m_Error.set(kErrorPublicRequired, "Public key required");
        return QByteArray();
    }
    const QByteArray ownPublic = m_DH.getPublicKey();
    QByteArray secret = m_DH.computeKey(m_OwnerPublic);
    if (secret.isEmpty() || ownPublic.isEmpty()) {
        copyDHError();
        return QByteArray();
    }
    const QByteArray body = aesEncode(secret, data, m_Error);
    wipe(secret);
    if (body.isEmpty())
        return QByteArray();
    const QByteArray inner = line("version", versionString() + '/' + algorithmString())
                             + line("key-code", m_KeyCode) + line("public-key", base64Encode(ownPublic)) + kCRLF
                             + body;
    return "-----BEGIN VXPG MESSAGE-----\r\nVersion: " + versionString() + "\r\nKey-Code: " + m_KeyCode
           + "\r\n\r\n" + base64Encode(inner, kLine) + "\r\n-----END VXPG MESSAGE-----\r\n";
}

QByteArray VXPGKey::decryptMessage(const QByteArray& message, const QByteArray& keyPassword)
{
    if (isPublicKey()) {
        m_Error.set(kErrorPrivateRequired, "Private key required");
        return QByteArray();
    }
    // A wrong password leaves the private value missing; the key agreement
    // below reports that.
    if (!m_LockedPrivate.isEmpty())
        unlockPrivateKey(keyPassword);
    const QByteArray inner = base64Decode(armouredBody(message));
    QByteArray senderPublic;
    if (!field(inner, "public-key", senderPublic)) {
        m_Error.set(kErrorExtract, "Cannot extract key information, check password");
        return QByteArray();
    }
    const int empty = inner.indexOf("\r\n\r\n");
    const QByteArray stream = empty < 0 ? QByteArray() : inner.mid(empty + 4);
    QByteArray secret = m_DH.computeKey(base64Decode(senderPublic));
    if (secret.isEmpty()) {
        copyDHError();
        return QByteArray();
    }
    QByteArray plain = aesDecode(secret, stream, m_Error);
    wipe(secret);
    return plain;
}
