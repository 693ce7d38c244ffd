#include "RegServerCom/CSDH.h"

#include <openssl/bn.h>

#include <cstdlib>
#include <memory>

namespace {
struct TCtxFree
{
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct TNumberFree
{
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using TCtx = std::unique_ptr<BN_CTX, TCtxFree>;
using TNumber = std::unique_ptr<BIGNUM, TNumberFree>;

void replace(BIGNUM*& target, BIGNUM* value)
{
    BN_clear_free(target);
    target = value;
}
}

CSDH::CSDH() = default;

CSDH::~CSDH()
{
    BN_clear_free(m_Prime);
    BN_clear_free(m_Generator);
    BN_clear_free(m_Public);
    BN_clear_free(m_Private);
}

void CSDH::fail(int code, const char* text)
{
    m_Error.set(code, QByteArray("Diffie/Hellmen: ") + text);
}

bool CSDH::generateParameters(int bytes)
{
    if (bytes < 2 || bytes > 50000) {
        fail(-10, "input out of range");
        return false;
    }
    unsigned long generator = m_Generator ? BN_get_word(m_Generator) : 0;
    if (generator != 2 && generator != 5)
        generator = (std::rand() % 2 == 0) ? 2 : 5;
    // The residues make the generator one of the prime's generators of the
    // large subgroup, as the library's own parameter generation chooses them.
    TNumber add(BN_new()), rem(BN_new()), prime(BN_new()), g(BN_new());
    if (!add || !rem || !prime || !g) {
        fail(-6, "out of memory");
        return false;
    }
    const bool two = generator == 2;
    if (!BN_set_word(add.get(), two ? 24 : 60) || !BN_set_word(rem.get(), two ? 23 : 59)
        || !BN_set_word(g.get(), generator)) {
        fail(-9, "BN_set_word call failed");
        return false;
    }
    if (!BN_generate_prime_ex(prime.get(), bytes * 8, 1, add.get(), rem.get(), nullptr)) {
        fail(-11, "DH_generate_parameters call failed");
        return false;
    }
    replace(m_Prime, prime.release());
    replace(m_Generator, g.release());
    replace(m_Public, nullptr);
    replace(m_Private, nullptr);
    return true;
}

bool CSDH::generateKey()
{
    if (!m_Prime || !m_Generator) {
        fail(-13, "not correctly initialized");
        return false;
    }
    TCtx ctx(BN_CTX_new());
    TNumber range(BN_new()), priv(BN_secure_new()), pub(BN_new());
    if (!ctx || !range || !priv || !pub) {
        fail(-6, "out of memory");
        return false;
    }
    // The private value lies in [1, p - 2].
    if (!BN_sub(range.get(), m_Prime, BN_value_one()) || !BN_sub_word(range.get(), 1)
        || BN_is_zero(range.get()) || !BN_priv_rand_range(priv.get(), range.get())
        || !BN_add_word(priv.get(), 1)
        || !BN_mod_exp_mont_consttime(pub.get(), m_Generator, priv.get(), m_Prime, ctx.get(), nullptr)) {
        fail(-14, "DH_generate_key call failed");
        return false;
    }
    replace(m_Private, priv.release());
    replace(m_Public, pub.release());
    return true;
}

QByteArray CSDH::computeKey(const QByteArray& peerPublic)
{
    TNumber peer(BN_bin2bn(reinterpret_cast<const unsigned char*>(peerPublic.constData()), peerPublic.size(),
                           nullptr));
    if (!peer) {
        fail(-15, "BN_bin2bn call failed");
        return QByteArray();
    }
    if (!m_Prime || !m_Generator || !m_Public || !m_Private) {
        fail(-13, "not correctly initialized");
        return QByteArray();
    }
    TCtx ctx(BN_CTX_new());
    TNumber limit(BN_new()), shared(BN_secure_new());
    if (!ctx || !limit || !shared) {
        fail(-6, "out of memory");
        return QByteArray();
    }
    // A peer value of 0, 1 or p - 1 (or beyond) would force a known secret.
    if (!BN_sub(limit.get(), m_Prime, BN_value_one()) || BN_cmp(peer.get(), BN_value_one()) <= 0
        || BN_cmp(peer.get(), limit.get()) >= 0
        || !BN_mod_exp_mont_consttime(shared.get(), peer.get(), m_Private, m_Prime, ctx.get(), nullptr)) {
        fail(-16, "DH_compute_key call failed");
        return QByteArray();
    }
    QByteArray secret(size(), '\0');
    const int length = BN_bn2bin(shared.get(), reinterpret_cast<unsigned char*>(secret.data()));
    if (length <= 0 || length > secret.size()) {
        fail(-16, "DH_compute_key call failed");
        return QByteArray();
    }
    return secret;
}

bool CSDH::setValue(BIGNUM*& target, const QByteArray& bytes)
{
    BIGNUM* value = BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(), nullptr);
    if (!value) {
        fail(-15, "BN_bin2bn call failed");
        return false;
    }
    replace(target, value);
    return true;
}

bool CSDH::setPrime(const QByteArray& bytes)
{
    return setValue(m_Prime, bytes);
}

bool CSDH::setPublicKey(const QByteArray& bytes)
{
    return setValue(m_Public, bytes);
}

bool CSDH::setPrivateKey(const QByteArray& bytes)
{
    return setValue(m_Private, bytes);
}

bool CSDH::setGenerator(unsigned long generator)
{
    if (!m_Generator && !(m_Generator = BN_new())) {
        fail(-8, "BN_new call failed");
        return false;
    }
    if (!BN_set_word(m_Generator, generator)) {
        fail(-9, "BN_set_word call failed");
        return false;
    }
    return true;
}

QByteArray CSDH::getValue(const BIGNUM* value)
{
    if (!value) {
        fail(-13, "not correctly initialized");
        return QByteArray();
    }
    QByteArray bytes(BN_num_bytes(value), '\0');
    if (bytes.isEmpty() || BN_bn2bin(value, reinterpret_cast<unsigned char*>(bytes.data())) == 0) {
        fail(-12, "BN_bn2bin call failed");
        return QByteArray();
    }
    return bytes;
}

QByteArray CSDH::getPrime()
{
    return getValue(m_Prime);
}

QByteArray CSDH::getPublicKey()
{
    return getValue(m_Public);
}

QByteArray CSDH::getPrivateKey()
{
    return getValue(m_Private);
}

unsigned long CSDH::getGenerator()
{
    if (!m_Generator) {
        fail(-13, "not correctly initialized");
        return 0;
    }
    return BN_get_word(m_Generator);
}

int CSDH::size() const
{
    return m_Prime ? BN_num_bytes(m_Prime) : 0;
}
