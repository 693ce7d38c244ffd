#pragma once

#include <QByteArray>

#include "RegServerCom/CSDH.h"
#include "RegServerCom/CSError.h"

// One key of the system's public-key format: a Diffie-Hellman key over a
// prime of its own, exchanged and stored as an armoured key block; data for
// its owner travels as an armoured message under a key agreed by ephemeral
// Diffie-Hellman. An object is a full key (made here), a locked private key
// (read from a PRIVATE block, private value still encrypted) or a public key
// (for encryption; with a fresh key pair of its own). Operations answer false
// or empty and fill error(). One thread at a time; callers use a fresh
// object per operation.
class VXPGKey
{
public:
    static constexpr int kErrorExtract = -29730;
    static constexpr int kErrorPublicRequired = -29731;
    static constexpr int kErrorPrivateRequired = -29732;
    static constexpr int kErrorIncompatible = -29736;

    VXPGKey();
    virtual ~VXPGKey();
    VXPGKey(const VXPGKey&) = delete;
    VXPGKey& operator=(const VXPGKey&) = delete;

    bool generate(int bits, const QByteArray& keyCode, const QByteArray& name, const QByteArray& comment,
                  const QByteArray& deviceName);
    bool readBlock(const QByteArray& storePassphrase, const QByteArray& block, bool publicOnly);
    // With a key password a PRIVATE block, with an empty one a PUBLIC block.
    QByteArray writeBlock(const QByteArray& storePassphrase, const QByteArray& keyPassword);
    bool unlockPrivateKey(const QByteArray& keyPassword);
    QByteArray encryptMessage(const QByteArray& data);
    QByteArray decryptMessage(const QByteArray& message, const QByteArray& keyPassword);

    static QByteArray versionString() { return QByteArrayLiteral("1.0"); }
    QByteArray algorithmString() const;

    const QByteArray& keyCode() const { return m_KeyCode; }
    const QByteArray& deviceName() const { return m_DeviceName; }
    // The key's own public value, or the owner's for a public key.
    QByteArray publicValue();
    bool isPublicKey() const { return !m_OwnerPublic.isEmpty(); }
    const CSError& error() const { return m_Error; }

    // The AES stream of the key layer under the MD5 digest of a passphrase
    // (16 bytes) or under a shared secret (32 bytes).
    static QByteArray aesEncode(const QByteArray& key, const QByteArray& data, CSError& error);
    static QByteArray aesDecode(const QByteArray& key, const QByteArray& data, CSError& error);
    static QByteArray md5(const QByteArray& text);
    // The Base64 body of an armoured block: what follows the first empty
    // line, up to the first "-----END".
    static QByteArray armouredBody(const QByteArray& text);
    // The value of "name=" (first occurrence of the name) up to CR LF.
    static bool field(const QByteArray& text, const char* name, QByteArray& value);

private:
    bool copyDHError();

    QByteArray m_KeyCode;
    QByteArray m_Name;
    QByteArray m_Comment;
    QByteArray m_DeviceName;
    CSDH m_DH;
    QByteArray m_LockedPrivate;
    QByteArray m_OwnerPublic;
    CSError m_Error;
};
