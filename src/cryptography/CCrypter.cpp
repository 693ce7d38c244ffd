#include "cryptography/CCrypter.h"

#include <QtCrypto>

#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
QCA::Cipher::Mode toCipherMode(CEncryptionSettings::TCipherMode mode)
{
    switch (mode) {
    case CEncryptionSettings::eCFB:
        return QCA::Cipher::CFB;
    case CEncryptionSettings::eECB:
        return QCA::Cipher::ECB;
    case CEncryptionSettings::eOFB:
        return QCA::Cipher::OFB;
    case CEncryptionSettings::eCBC:
    default:
        return QCA::Cipher::CBC;
    }
}

QCA::Cipher::Padding toPadding(CEncryptionSettings::TPadding padding)
{
    switch (padding) {
    case CEncryptionSettings::eNoPadding:
        return QCA::Cipher::NoPadding;
    case CEncryptionSettings::ePKCS7:
        return QCA::Cipher::PKCS7;
    default:
        return QCA::Cipher::DefaultPadding;
    }
}

// The cipher library copies every piece it is given into its locked memory;
// pieces that fit the small blocks of its pool avoid locking fresh pages on
// every call, which makes megabyte chunks many times faster.
constexpr int kUpdateSlice = 4064;
} // namespace

CCrypter::CCrypter(const CEncryptionSettings& settings)
    : m_Settings(settings)
{
    // A failure shows at the first set-up as "no encryption initialized ...".
    initialize();
}

CCrypter::~CCrypter()
{
    cleanUp();
}

void CCrypter::cleanUp()
{
    m_Cipher.reset();
    m_Initializer.reset();
}

bool CCrypter::initialize()
{
    if (!m_Initializer)
        m_Initializer = std::make_unique<QCA::Initializer>(QCA::Practical, 64);

    const QString name = CEncryptionSettings::algorithmName(m_Settings.getAlgorithm());
    const QCA::Cipher::Mode mode = toCipherMode(m_Settings.getCipherMode());
    const QCA::Cipher::Padding padding = toPadding(m_Settings.getPadding());

    if (!QCA::isSupported("aes256-cbc-pkcs7")) {
        KL_CRITICAL << "aes256-cbc-pkcs7 not supported!";
        return false;
    }
    if (!m_Cipher) {
        auto cipher = std::make_unique<QCA::Cipher>(name, mode, padding, QCA::Encode, QCA::SymmetricKey(),
                                                    QCA::InitializationVector());
        // The library builds an object even for a combination no provider
        // offers; such an object crashes on first use, so it is never kept.
        if (!cipher->context()) {
            KL_CRITICAL << "cipher" << quoted(QCA::Cipher::withAlgorithms(name, mode, padding))
                        << "not supported by any provider ...";
            return false;
        }
        m_Cipher = std::move(cipher);
    }
    return true;
}

bool CCrypter::setEncryptionSettings(const CEncryptionSettings& settings)
{
    m_Settings = settings;
    m_Cipher.reset();
    return initialize();
}

void CCrypter::restartCipher()
{
    if (m_Cipher)
        m_Cipher->clear();
}

bool CCrypter::checkSetUp()
{
    if (!validIVLength(m_IV.size())) {
        KL_CRITICAL << "initialization vector length is invalid ...";
        restartCipher();
        return false;
    }
    if (!m_Cipher) {
        KL_CRITICAL << "no encryption initialized ...";
        KL_CRITICAL << quoted(QCA::pluginDiagnosticText());
        return false;
    }
    // Tested before the key reaches the cipher, which would otherwise be set
    // up with a key it cannot use.
    if (!validKeyLength(m_Key.size())) {
        KL_CRITICAL << "key length is invalid ...";
        restartCipher();
        return false;
    }
    return true;
}

bool CCrypter::initEncryption(QByteArray& key, QByteArray& iv)
{
    if (!key.isEmpty()) {
        m_Key = key;
    } else if (generateKey() && m_Key.size() == m_Settings.getKeyLength()) {
        key = m_Key;
    } else {
        m_Key = key;
    }
    if (!iv.isEmpty()) {
        m_IV = iv;
    } else if (generateIV() && m_IV.size() == m_Settings.getIVLength()) {
        iv = m_IV;
    } else {
        m_IV = iv;
    }
    if (!checkSetUp())
        return false;
    m_Cipher->setup(QCA::Encode, QCA::SymmetricKey(m_Key), QCA::InitializationVector(m_IV));
    return true;
}

bool CCrypter::initDecryption(const QByteArray& key, const QByteArray& iv)
{
    m_Key = key;
    m_IV = iv;
    if (!checkSetUp())
        return false;
    m_Cipher->setup(QCA::Decode, QCA::SymmetricKey(m_Key), QCA::InitializationVector(m_IV));
    return true;
}

bool CCrypter::appendUpdate(const QByteArray& in, QByteArray& out)
{
    for (int pos = 0; pos < in.size(); pos += kUpdateSlice) {
        const QByteArray piece = QByteArray::fromRawData(in.constData() + pos, qMin(kUpdateSlice, in.size() - pos));
        const QCA::MemoryRegion step = m_Cipher->update(QCA::MemoryRegion(piece));
        if (!m_Cipher->ok())
            return false;
        out.append(step.constData(), step.size());
    }
    return true;
}

bool CCrypter::update(const QByteArray& in, QByteArray& out)
{
    QByteArray result;
    result.reserve(in.size() + 32);
    if (!appendUpdate(in, result))
        return false;
    out = result;
    return true;
}

bool CCrypter::processAll(const QByteArray& in, QByteArray& out)
{
    if (&in == &out) {
        const QByteArray copy = in;
        return processAll(copy, out);
    }
    // Into out's own buffer, so that a caller converting chunk after chunk
    // keeps one buffer instead of a fresh one per chunk.
    out.reserve(in.size() + 32);
    out.resize(0);
    if (!m_Cipher)
        return false;
    // As the library's own whole-input processing: restart, update, final.
    m_Cipher->clear();
    if (!appendUpdate(in, out)) {
        out.resize(0);
        return false;
    }
    const QCA::MemoryRegion last = m_Cipher->final();
    if (!m_Cipher->ok()) {
        out.resize(0);
        return false;
    }
    out.append(last.constData(), last.size());
    return !out.isEmpty();
}

bool CCrypter::encrypt(const QByteArray& in, QByteArray& out)
{
    if (!m_Cipher)
        return false;
    if (!update(in, out)) {
        KL_CRITICAL << "Error: failed to encrypt data ... ";
        return false;
    }
    return true;
}

bool CCrypter::encryptFinal(QByteArray& out)
{
    if (!m_Cipher)
        return false;
    const QCA::MemoryRegion result = m_Cipher->final();
    if (!m_Cipher->ok()) {
        KL_CRITICAL << "Error: failed to encrypt final block ... ";
        return false;
    }
    out = result.toByteArray();
    return true;
}

bool CCrypter::decrypt(const QByteArray& in, QByteArray& out)
{
    if (!m_Cipher)
        return false;
    if (!update(in, out)) {
        KL_CRITICAL << "Error: failed to decrypt data ... ";
        return false;
    }
    return true;
}

bool CCrypter::decryptFinal(QByteArray& out)
{
    if (!m_Cipher)
        return false;
    const QCA::MemoryRegion result = m_Cipher->final();
    if (!m_Cipher->ok()) {
        KL_CRITICAL << "Error: failed to decrypt final block ... ";
        return false;
    }
    out = result.toByteArray();
    return true;
}

bool CCrypter::encryptAll(const QByteArray& in, QByteArray& out)
{
    return processAll(in, out);
}

bool CCrypter::decryptAll(const QByteArray& in, QByteArray& out)
{
    return processAll(in, out);
}

bool CCrypter::validIVLength(int length) const
{
    switch (m_Settings.getAlgorithm()) {
    case CEncryptionSettings::eAES256:
    case CEncryptionSettings::eAES192:
    case CEncryptionSettings::eAES128:
        return length == 16;
    case CEncryptionSettings::eBlowfish:
    case CEncryptionSettings::eDES:
    case CEncryptionSettings::eTripleDES:
        return length == 8;
    default:
        return false;
    }
}

bool CCrypter::validKeyLength(int length) const
{
    return m_Cipher && m_Cipher->validKeyLength(length);
}

bool CCrypter::generateKey()
{
    const int length = m_Settings.getKeyLength();
    m_Key = length > 0 ? randomArray(length) : QByteArray();
    return m_Key.size() == length;
}

bool CCrypter::generateIV()
{
    const int length = m_Settings.getIVLength();
    m_IV = length > 0 ? randomArray(length) : QByteArray();
    return m_IV.size() == length;
}

QByteArray CCrypter::randomArray(int size)
{
    if (size <= 0)
        return QByteArray();
    return QCA::Random::randomArray(size).toByteArray();
}

int CCrypter::randomInt()
{
    return QCA::Random::randomInt();
}

unsigned char CCrypter::randomChar()
{
    return QCA::Random::randomChar();
}

QByteArray CCrypter::staticRandomArray(int size)
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    if (size <= 0)
        return QByteArray();
    return QCA::Random::randomArray(size).toByteArray();
}

int CCrypter::staticRandomInt()
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    return QCA::Random::randomInt();
}

unsigned char CCrypter::staticRandomChar()
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    return QCA::Random::randomChar();
}
