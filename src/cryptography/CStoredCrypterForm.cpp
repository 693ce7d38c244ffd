#include "cryptography/CStoredCrypterForm.h"

#include <QDataStream>

#include "cryptography/CCrypter.h"
#include "threading/logging/createLogStream.h"

bool CStoredCrypterForm::write(CCrypter& crypter, QByteArray& key, QByteArray& iv, const QByteArray& in,
                               QByteArray& out)
{
    if (!crypter.initEncryption(key, iv)) {
        KL_CRITICAL << "failed to init encryption ...";
        return false;
    }
    // Byte arrays are encoded alike in every stream version, so none is set.
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << iv;
    QByteArray cipherText;
    const bool result = crypter.encryptAll(in, cipherText);
    stream << cipherText;
    return result;
}

bool CStoredCrypterForm::read(CCrypter& crypter, const QByteArray& key, const QByteArray& in, QByteArray& out)
{
    QDataStream stream(in);
    QByteArray iv;
    stream >> iv;
    if (!crypter.initDecryption(key, iv)) {
        KL_CRITICAL << "failed to init decryption ...";
        return false;
    }
    QByteArray cipherText;
    stream >> cipherText;
    const bool result = crypter.decryptAll(cipherText, out);
    if (!result) {
        KL_CRITICAL << "failed to decrypt ...";
    }
    return result;
}
