#include "cryptography/CSAESFile.h"

#include <QtGlobal>
#include <cerrno>

CSAESFile::CSAESFile()
    : m_InFile(nullptr)
    , m_OutFile(nullptr)
    , m_BytesWritten(0)
{
}

CSAESFile::~CSAESFile()
{
    if (m_InFile)
        fclose(m_InFile);
    if (m_OutFile)
        fclose(m_OutFile);
}

int CSAESFile::read(void* buffer, int length, int* error)
{
    const size_t n = fread(buffer, 1, static_cast<size_t>(qMax(0, length)), m_InFile);
    if (n == 0 && ferror(m_InFile)) {
        *error = errno ? errno : EIO;
        return -1;
    }
    return static_cast<int>(n);
}

int CSAESFile::write(const void* buffer, int length, int* error)
{
    const size_t n = fwrite(buffer, 1, static_cast<size_t>(qMax(0, length)), m_OutFile);
    if (n == 0 && length > 0 && ferror(m_OutFile)) {
        *error = errno ? errno : EIO;
        return -1;
    }
    m_BytesWritten += static_cast<int>(n);
    return static_cast<int>(n);
}

int CSAESFile::runOnFiles(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath,
                          bool encoding)
{
    m_InFile = inputPath ? fopen(inputPath, "rb") : nullptr;
    if (!m_InFile) {
        setError(errno ? errno : ENOENT, nullptr, encoding);
        return -1;
    }
    m_OutFile = outputPath ? fopen(outputPath, "wb") : nullptr;
    if (!m_OutFile) {
        setError(errno ? errno : ENOENT, nullptr, encoding);
        fclose(m_InFile);
        m_InFile = nullptr;
        return -1;
    }
    m_BytesWritten = 0;
    bool ok = encoding ? encodeStream(key, keyLength) : decodeStream(key, keyLength);
    fclose(m_InFile);
    m_InFile = nullptr;
    // Buffered bytes that cannot be written make the result a failure.
    if (fclose(m_OutFile) != 0 && ok) {
        setError(errno ? errno : EIO, nullptr, encoding);
        ok = false;
    }
    m_OutFile = nullptr;
    return ok ? m_BytesWritten : -1;
}

int CSAESFile::encodeFile(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath)
{
    return runOnFiles(key, keyLength, inputPath, outputPath, true);
}

int CSAESFile::decodeFile(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath)
{
    return runOnFiles(key, keyLength, inputPath, outputPath, false);
}
