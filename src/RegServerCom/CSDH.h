#pragma once

#include <QByteArray>

#include "RegServerCom/CSError.h"

typedef struct bignum_st BIGNUM;
typedef struct bignum_ctx BN_CTX;

// One Diffie-Hellman key: prime, generator, public and private value, moved
// in and out as big-endian bytes. The arithmetic runs on the library's big
// numbers directly, because its Diffie-Hellman objects refuse primes of the
// size the system's keys have. Failures fill error() and leave the values
// as they were.
class CSDH
{
public:
    CSDH();
    virtual ~CSDH();
    CSDH(const CSDH&) = delete;
    CSDH& operator=(const CSDH&) = delete;

    // A safe prime of bytes x 8 bits for the current generator (2 or 5 at
    // random when there is none yet).
    bool generateParameters(int bytes);
    bool generateKey();
    // The shared secret, exactly size() bytes: the significant bytes first,
    // zero bytes after them where the result is shorter than the prime.
    QByteArray computeKey(const QByteArray& peerPublic);

    bool setPrime(const QByteArray& bytes);
    bool setPublicKey(const QByteArray& bytes);
    bool setPrivateKey(const QByteArray& bytes);
    bool setGenerator(unsigned long generator);

    QByteArray getPrime();
    QByteArray getPublicKey();
    QByteArray getPrivateKey();
    unsigned long getGenerator();

    int size() const;
    const CSError& error() const { return m_Error; }

private:
    bool setValue(BIGNUM*& target, const QByteArray& bytes);
    QByteArray getValue(const BIGNUM* value);
    void fail(int code, const char* text);

    BIGNUM* m_Prime = nullptr;
    BIGNUM* m_Generator = nullptr;
    BIGNUM* m_Public = nullptr;
    BIGNUM* m_Private = nullptr;
    CSError m_Error;
};
