#include "cryptography/CSAESBuffer.h"

#include <QtGlobal>
#include <cstdlib>
#include <cstring>

CSAESBuffer::CSAESBuffer()
    : m_InputSize(0)
    , m_InputPos(0)
    , m_Input(nullptr)
    , m_OutputCapacity(0)
    , m_OutputSize(0)
    , m_Output(nullptr)
{
}

CSAESBuffer::~CSAESBuffer() = default;

void CSAESBuffer::setBuffers(const char* in, int inLength, char* out, int outCapacity)
{
    m_Input = in;
    m_InputSize = in ? qMax(0, inLength) : 0;
    m_InputPos = 0;
    m_Output = out;
    m_OutputCapacity = out ? qMax(0, outCapacity) : 0;
    m_OutputSize = 0;
}

int CSAESBuffer::read(void* buffer, int length, int* /*error*/)
{
    const int n = qMax(0, qMin(length, m_InputSize - m_InputPos));
    if (n > 0)
        memcpy(buffer, m_Input + m_InputPos, static_cast<size_t>(n));
    m_InputPos += n;
    return n;
}

int CSAESBuffer::write(const void* buffer, int length, int* /*error*/)
{
    const int n = qMax(0, qMin(length, m_OutputCapacity - m_OutputSize));
    if (n > 0)
        memcpy(m_Output + m_OutputSize, buffer, static_cast<size_t>(n));
    m_OutputSize += n;
    return n;
}

bool CSAESBuffer::encodeInto(const unsigned char* key, int keyLength, const char* in, int inLength, char* out,
                             int outCapacity)
{
    setBuffers(in, inLength, out, outCapacity);
    return encodeStream(key, keyLength);
}

bool CSAESBuffer::decodeInto(const unsigned char* key, int keyLength, const char* in, int inLength, char* out,
                             int outCapacity)
{
    setBuffers(in, inLength, out, outCapacity);
    return decodeStream(key, keyLength);
}

int CSAESBuffer::encode(const unsigned char* key, int keyLength, const char* in, int inLength, char** out)
{
    const int capacity = encodedSize(qMax(0, inLength));
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(capacity) + 1));
    if (!buffer) {
        setError(eMemoryError, nullptr, true);
        return -1;
    }
    if (!encodeInto(key, keyLength, in, inLength, buffer, capacity)) {
        free(buffer);
        return -1;
    }
    buffer[m_OutputSize] = '\0';
    *out = buffer;
    return m_OutputSize;
}

int CSAESBuffer::decode(const unsigned char* key, int keyLength, const char* in, int inLength, char** out)
{
    const int capacity = decodedSize(inLength);
    char* buffer = static_cast<char*>(malloc(static_cast<size_t>(capacity) + 1));
    if (!buffer) {
        setError(eMemoryError, nullptr, false);
        return -1;
    }
    if (!decodeInto(key, keyLength, in, inLength, buffer, capacity)) {
        free(buffer);
        return -1;
    }
    buffer[m_OutputSize] = '\0';
    *out = buffer;
    return m_OutputSize;
}
