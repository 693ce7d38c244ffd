#pragma once

// The system's own AES format for short messages and key material: a two-byte
// version header (1, 0), the encrypted IV, then the data encrypted block by
// block with its own chaining and short-block rules, followed inside the
// encryption by the first four IV bytes as check bytes. The encoded text is
// always 22 bytes longer than the plain text. The four check bytes are the
// format's only integrity check; peers read it as it is.
//
// The encoder and decoder read and write through two virtual operations that
// the back ends implement (memory buffers, C library files). One object per
// operation, one thread at a time.
class CSAES
{
public:
    enum TError
    {
        eVersionError = -1,
        eLengthError = -2,
        eWriteError = -3,
        eCorruptionError = -4,
        eKeyError = -5,
        eMemoryError = -6
    };

    CSAES();
    virtual ~CSAES();
    CSAES(const CSAES&) = delete;
    CSAES& operator=(const CSAES&) = delete;

    static int encodedSize(int length);
    static int decodedSize(int length);

    // code and text of the last error; true when there is one. A later
    // success does not clear it.
    bool getLastError(int* code, const char** text) const;
    void printError(const char* prefix) const;

    // Random bytes from the operating system's generator (thread-safe).
    static void randomBytes(char* buffer, int length);
    // For tests only: from now on randomBytes gives a fixed sequence, the
    // same in every process, so that encodings repeat.
    static void setDeterministicRandom();

    bool encodeStream(const unsigned char* key, int keyLength);
    bool decodeStream(const unsigned char* key, int keyLength);
    // Without a text, the text of the code is taken.
    void setError(int code, const char* text, bool encoding);

protected:
    // Up to length input bytes; 0 at the end, -1 with a code in error.
    virtual int read(void* buffer, int length, int* error);
    // The number of bytes taken, or -1 with a code in error.
    virtual int write(const void* buffer, int length, int* error);

private:
    int readPlain(unsigned char* buffer, int length);
    bool writeOut(const unsigned char* buffer, int length, bool encoding);
    bool writePlain(const unsigned char* buffer, int length);

    int m_LastError;
    char m_ErrorText[128];

    // Encoder input state: the check bytes appended after the end of the input.
    unsigned char m_Check[4];
    int m_CheckCount;
    bool m_InputEnded;
    // Decoder output state: the last four plain bytes, held back for the check.
    unsigned char m_Held[4];
    int m_HeldCount;
};
