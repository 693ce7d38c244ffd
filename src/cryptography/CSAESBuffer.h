#pragma once

#include "cryptography/CSAES.h"

// The AES stream format between memory buffers. Build one on the stack per call.
class CSAESBuffer : public CSAES
{
public:
    CSAESBuffer();
    ~CSAESBuffer() override;

    // The output length is getOutputSize() (the input length + 22 when encoding).
    bool encodeInto(const unsigned char* key, int keyLength, const char* in, int inLength, char* out, int outCapacity);
    bool decodeInto(const unsigned char* key, int keyLength, const char* in, int inLength, char* out, int outCapacity);
    // Allocate the result with malloc (NUL-terminated after the output), hand
    // it over through out (the caller frees it) and return its length; -1 on failure.
    int encode(const unsigned char* key, int keyLength, const char* in, int inLength, char** out);
    int decode(const unsigned char* key, int keyLength, const char* in, int inLength, char** out);

    int getOutputSize() const { return m_OutputSize; }

protected:
    int read(void* buffer, int length, int* error) override;
    int write(const void* buffer, int length, int* error) override;
    void setBuffers(const char* in, int inLength, char* out, int outCapacity);

    int m_InputSize;
    int m_InputPos;
    const char* m_Input;
    int m_OutputCapacity;
    int m_OutputSize;
    char* m_Output;
};
