#pragma once

#include <QByteArray>

class CCrypter;

// The form both keyed crypters store: a data stream of two byte arrays, the IV
// and the cipher text of the whole input. It carries no version, no key check
// value and no MAC; stored files and peers read it as it is.
class CStoredCrypterForm
{
public:
    CStoredCrypterForm() = delete;

    // Sets the crypter up with key and iv (a random IV, handed back, when iv
    // is empty) and writes the stored form of in to out.
    static bool write(CCrypter& crypter, QByteArray& key, QByteArray& iv, const QByteArray& in, QByteArray& out);
    // Reads the stored form from in and writes the plain text to out.
    static bool read(CCrypter& crypter, const QByteArray& key, const QByteArray& in, QByteArray& out);
};
