#pragma once

#include <QByteArray>
#include <memory>

#include "cryptography/CEncryptionSettings.h"

namespace QCA
{
class Cipher;
class Initializer;
} // namespace QCA

// The one place where the system runs a symmetric cipher. The cipher object is
// built once per settings and re-keyed by every set-up. Not thread-safe: one
// owner, one thread at a time.
class CCrypter
{
public:
    explicit CCrypter(const CEncryptionSettings& settings = CEncryptionSettings());
    virtual ~CCrypter();
    CCrypter(const CCrypter&) = delete;
    CCrypter& operator=(const CCrypter&) = delete;

    bool initialize();
    bool setEncryptionSettings(const CEncryptionSettings& settings);
    const CEncryptionSettings& getEncryptionSettings() const { return m_Settings; }

    // An empty key or IV is replaced by a fresh random one, handed back
    // through the argument.
    bool initEncryption(QByteArray& key, QByteArray& iv);
    bool initDecryption(const QByteArray& key, const QByteArray& iv);

    // Update steps of a running encryption or decryption, and their final steps.
    bool encrypt(const QByteArray& in, QByteArray& out);
    bool encryptFinal(QByteArray& out);
    bool decrypt(const QByteArray& in, QByteArray& out);
    bool decryptFinal(QByteArray& out);

    // A whole array in one call, restarting from the current key and IV; true
    // when the output is not empty. Written into out's own buffer, which is
    // kept when it is large enough.
    bool encryptAll(const QByteArray& in, QByteArray& out);
    bool decryptAll(const QByteArray& in, QByteArray& out);

    bool validIVLength(int length) const;
    bool validKeyLength(int length) const;
    bool generateKey();
    bool generateIV();

    const QByteArray& getKey() const { return m_Key; }
    const QByteArray& getIV() const { return m_IV; }

    QByteArray randomArray(int size);
    int randomInt();
    unsigned char randomChar();
    static QByteArray staticRandomArray(int size);
    static int staticRandomInt();
    static unsigned char staticRandomChar();

private:
    void cleanUp();
    void restartCipher();
    bool checkSetUp();
    bool appendUpdate(const QByteArray& in, QByteArray& out);
    bool update(const QByteArray& in, QByteArray& out);
    bool processAll(const QByteArray& in, QByteArray& out);

    CEncryptionSettings m_Settings;
    std::unique_ptr<QCA::Cipher> m_Cipher;
    QByteArray m_Key;
    QByteArray m_IV;
    std::unique_ptr<QCA::Initializer> m_Initializer;
};
