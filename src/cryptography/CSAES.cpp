#include "cryptography/CSAES.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include "threading/logging/createLogStream.h"

namespace
{
constexpr int kBlock = 16;
constexpr int kHeader = 2;
constexpr int kOverhead = kHeader + kBlock + 4;

std::atomic<bool> s_DeterministicRandom(false);

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Single-block AES under one key, no chaining and no padding: the same bytes
// as the library's old block calls.
class CAesBlock
{
public:
    bool init(const unsigned char* key, int keyLength, bool encrypt)
    {
        const EVP_CIPHER* cipher = nullptr;
        switch (keyLength) {
        case 16:
            cipher = EVP_aes_128_ecb();
            break;
        case 24:
            cipher = EVP_aes_192_ecb();
            break;
        case 32:
            cipher = EVP_aes_256_ecb();
            break;
        default:
            return false;
        }
        m_Context.reset(EVP_CIPHER_CTX_new());
        if (!m_Context || !key ||
            EVP_CipherInit_ex(m_Context.get(), cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1)
            return false;
        EVP_CIPHER_CTX_set_padding(m_Context.get(), 0);
        return true;
    }

    // In place; in and out may be the same 16 bytes.
    void apply(unsigned char* block)
    {
        unsigned char out[kBlock + kBlock];
        int length = 0;
        EVP_CipherUpdate(m_Context.get(), out, &length, block, kBlock);
        memcpy(block, out, kBlock);
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> m_Context;
};

void xorInto(unsigned char* target, const unsigned char* other, int length)
{
    for (int i = 0; i < length; ++i)
        target[i] ^= other[i];
}

const char* textOf(int code)
{
    switch (code) {
    case CSAES::eVersionError:
        return "AES %s error- require version 1.x encoding";
    case CSAES::eLengthError:
        return "AES %s error- minimum encrypted message length is 18 bytes";
    case CSAES::eWriteError:
        return "AES %s error- too few bytes written on output";
    case CSAES::eCorruptionError:
        return "AES %s error- curruption detected";
    case CSAES::eKeyError:
        return "AES %s error- invalid key";
    case CSAES::eMemoryError:
        return "AES %s error- insufficient memory";
    default:
        return nullptr;
    }
}
} // namespace

CSAES::CSAES()
    : m_LastError(0)
    , m_ErrorText{}
    , m_Check{}
    , m_CheckCount(0)
    , m_InputEnded(false)
    , m_Held{}
    , m_HeldCount(0)
{
}

CSAES::~CSAES() = default;

int CSAES::encodedSize(int length)
{
    return length + kOverhead;
}

int CSAES::decodedSize(int length)
{
    return length < kOverhead ? 0 : length - kOverhead;
}

bool CSAES::getLastError(int* code, const char** text) const
{
    if (code)
        *code = m_LastError;
    if (text)
        *text = m_ErrorText;
    return m_LastError != 0;
}

void CSAES::printError(const char* prefix) const
{
    printf("%s%s", prefix ? prefix : "", m_ErrorText);
}

void CSAES::setError(int code, const char* text, bool encoding)
{
    m_LastError = code;
    const char* direction = encoding ? "encode" : "decode";
    if (text) {
        snprintf(m_ErrorText, sizeof(m_ErrorText), "%s", text);
    } else if (const char* format = textOf(code)) {
        snprintf(m_ErrorText, sizeof(m_ErrorText), format, direction);
    } else {
        snprintf(m_ErrorText, sizeof(m_ErrorText), "AES %s error- %s", direction, strerror(code));
    }
}

void CSAES::setDeterministicRandom()
{
    s_DeterministicRandom.store(true);
}

void CSAES::randomBytes(char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    if (s_DeterministicRandom.load()) {
        // A fixed generated sequence, taken from its start by every call.
        quint64 state = 0x4b4c2d5341455331ull;
        for (int i = 0; i < length; ++i) {
            state += 0x9e3779b97f4a7c15ull;
            quint64 z = state;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            buffer[i] = static_cast<char>(z ^ (z >> 31));
        }
        return;
    }
    // IVs and key material must not be guessable: the operating system's
    // generator, never a time-seeded one.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer), length) == 1)
        return;
    int filled = 0;
    while (filled < length) {
        const ssize_t n = getrandom(buffer + filled, static_cast<size_t>(length - filled), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            KL_FATAL_MSG("no random bytes from the operating system");
        filled += static_cast<int>(n);
    }
}

int CSAES::read(void* /*buffer*/, int /*length*/, int* /*error*/)
{
    return 0;
}

int CSAES::write(const void* /*buffer*/, int /*length*/, int* /*error*/)
{
    return 0;
}

int CSAES::readPlain(unsigned char* buffer, int length)
{
    int got = 0;
    if (!m_InputEnded) {
        int error = 0;
        got = read(buffer, length, &error);
        if (got < 0) {
            setError(error, nullptr, true);
            return -1;
        }
        // A short read marks the end of the input.
        if (got < length)
            m_InputEnded = true;
    }
    if (got < length) {
        const int add = qMin(4 - m_CheckCount, length - got);
        memcpy(buffer + got, m_Check + m_CheckCount, static_cast<size_t>(add));
        m_CheckCount += add;
        got += add;
    }
    return got;
}

bool CSAES::writeOut(const unsigned char* buffer, int length, bool encoding)
{
    if (length <= 0)
        return true;
    int error = 0;
    const int written = write(buffer, length, &error);
    if (written < 0) {
        setError(error, nullptr, encoding);
        return false;
    }
    if (written != length) {
        setError(eWriteError, nullptr, encoding);
        return false;
    }
    return true;
}

bool CSAES::writePlain(const unsigned char* buffer, int length)
{
    unsigned char out[4 + kBlock];
    if (length >= 4) {
        memcpy(out, m_Held, static_cast<size_t>(m_HeldCount));
        memcpy(out + m_HeldCount, buffer, static_cast<size_t>(length - 4));
        if (!writeOut(out, m_HeldCount + length - 4, false))
            return false;
        memcpy(m_Held, buffer + length - 4, 4);
        m_HeldCount = 4;
        return true;
    }
    const int leave = m_HeldCount + length - 4;
    if (leave > 0) {
        if (!writeOut(m_Held, leave, false))
            return false;
        memmove(m_Held, m_Held + leave, static_cast<size_t>(m_HeldCount - leave));
        m_HeldCount -= leave;
    }
    memcpy(m_Held + m_HeldCount, buffer, static_cast<size_t>(length));
    m_HeldCount += length;
    return true;
}

bool CSAES::encodeStream(const unsigned char* key, int keyLength)
{
    CAesBlock aes;
    if (!aes.init(key, keyLength, true)) {
        setError(eKeyError, nullptr, true);
        return false;
    }

    // IV and the first block lie side by side: the short form encrypts a
    // window across both.
    unsigned char vx[2 * kBlock];
    unsigned char* const iv = vx;
    unsigned char* const x = vx + kBlock;
    randomBytes(reinterpret_cast<char*>(iv), kBlock);
    unsigned char ivCopy[kBlock];
    memcpy(ivCopy, iv, kBlock);
    memcpy(m_Check, iv, 4);
    m_CheckCount = 0;
    m_InputEnded = false;

    const int r = readPlain(x, kBlock);
    if (r < 0)
        return false;

    unsigned char out[kHeader + 2 * kBlock];
    out[0] = 1;
    out[1] = 0;
    if (r < kBlock) {
        aes.apply(vx + r);
        xorInto(x, ivCopy, r);
        aes.apply(iv);
        memcpy(out + kHeader, iv, kBlock);
        memcpy(out + kHeader + kBlock, x, static_cast<size_t>(r));
        return writeOut(out, kHeader + kBlock + r, true);
    }

    unsigned char first[kBlock];
    memcpy(first, ivCopy, kBlock);
    aes.apply(first);
    memcpy(out + kHeader, first, kBlock);
    if (!writeOut(out, kHeader + kBlock, true))
        return false;

    unsigned char chain[kBlock];
    unsigned char prev[kBlock];
    unsigned char cur[kBlock];
    unsigned char a[kBlock];
    memcpy(chain, ivCopy, kBlock);
    memcpy(prev, x, kBlock);
    for (;;) {
        const int s = readPlain(cur, kBlock);
        if (s < 0)
            return false;
        memcpy(a, prev, kBlock);
        aes.apply(a);
        if (s > 0 && s < kBlock) {
            for (int i = 0; i < s; ++i)
                cur[i] = static_cast<unsigned char>(cur[i] ^ prev[i] ^ chain[i]);
            memcpy(cur + s, a + s, static_cast<size_t>(kBlock - s));
            aes.apply(cur);
            if (!writeOut(cur, kBlock, true))
                return false;
            xorInto(a, chain, s);
            return writeOut(a, s, true);
        }
        xorInto(a, chain, kBlock);
        if (!writeOut(a, kBlock, true))
            return false;
        if (s == 0)
            return true;
        xorInto(chain, prev, kBlock);
        memcpy(prev, cur, kBlock);
    }
}

bool CSAES::decodeStream(const unsigned char* key, int keyLength)
{
    CAesBlock aes;
    if (!aes.init(key, keyLength, false)) {
        setError(eKeyError, nullptr, false);
        return false;
    }
    m_HeldCount = 0;

    unsigned char header[kHeader + kBlock];
    int error = 0;
    const int got = read(header, kHeader + kBlock, &error);
    if (got < 0) {
        setError(error, nullptr, false);
        return false;
    }
    if (got != kHeader + kBlock) {
        setError(eLengthError, nullptr, false);
        return false;
    }
    if (header[0] != 1) {
        setError(eVersionError, nullptr, false);
        return false;
    }

    unsigned char gx[2 * kBlock];
    unsigned char* const g = gx;
    unsigned char* const x = gx + kBlock;
    memcpy(g, header + kHeader, kBlock);
    aes.apply(g);
    unsigned char expected[4];
    memcpy(expected, g, 4);

    const int r = read(x, kBlock, &error);
    if (r < 0) {
        setError(error, nullptr, false);
        return false;
    }
    if (r < kBlock) {
        xorInto(x, g, r);
        aes.apply(gx + r);
        if (!writePlain(x, r))
            return false;
    } else {
        unsigned char chain[kBlock];
        unsigned char cur[kBlock];
        unsigned char next[kBlock];
        memcpy(chain, g, kBlock);
        memcpy(cur, x, kBlock);
        for (;;) {
            const int s = read(next, kBlock, &error);
            if (s < 0) {
                setError(error, nullptr, false);
                return false;
            }
            if (s > 0 && s < kBlock) {
                xorInto(next, chain, s);
                aes.apply(cur);
                memcpy(next + s, cur + s, static_cast<size_t>(kBlock - s));
                aes.apply(next);
                for (int i = 0; i < s; ++i)
                    cur[i] = static_cast<unsigned char>(cur[i] ^ next[i] ^ chain[i]);
                if (!writePlain(next, kBlock) || !writePlain(cur, s))
                    return false;
                break;
            }
            xorInto(cur, chain, kBlock);
            aes.apply(cur);
            if (!writePlain(cur, kBlock))
                return false;
            if (s == 0)
                break;
            xorInto(chain, cur, kBlock);
            memcpy(cur, next, kBlock);
        }
    }

    if (m_HeldCount != 4 || memcmp(m_Held, expected, 4) != 0) {
        setError(eCorruptionError, nullptr, false);
        return false;
    }
    return true;
}
