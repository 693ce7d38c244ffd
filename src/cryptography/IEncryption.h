#pragma once

#include <QByteArray>

// Encrypts and decrypts byte arrays without telling the caller where the key
// comes from.
class IEncryption
{
public:
    virtual ~IEncryption();
    virtual bool encrypt(const QByteArray& in, QByteArray& out) = 0;
    virtual bool decrypt(const QByteArray& in, QByteArray& out) = 0;
};
