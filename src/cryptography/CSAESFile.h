#pragma once

#include <cstdio>

#include "cryptography/CSAESBuffer.h"

// The AES stream format between two files, through C library streams.
class CSAESFile : public CSAESBuffer
{
public:
    CSAESFile();
    ~CSAESFile() override;

    // The number of bytes written on success, -1 on failure (the error then
    // holds the code, a system error number when a file cannot be opened).
    int encodeFile(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath);
    int decodeFile(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath);

protected:
    int read(void* buffer, int length, int* error) override;
    int write(const void* buffer, int length, int* error) override;

private:
    int runOnFiles(const unsigned char* key, int keyLength, const char* inputPath, const char* outputPath,
                   bool encoding);

    FILE* m_InFile;
    FILE* m_OutFile;
    int m_BytesWritten;
};
