#include "IniFile/CBlobChunkCodec.h"

#include "IniFile/CCompressor.h"
#include "cryptography/CCrypter.h"

CBlobChunkCodec::CBlobChunkCodec(CCrypter& crypter, const CCompressor& compressor, bool compressed)
    : m_Crypter(crypter)
    , m_Compressor(compressor)
    , m_Compressed(compressed)
{
}

CBlobConverter::TConvertError CBlobChunkCodec::encode(QByteArray& data)
{
    if (m_Compressed) {
        if (!m_Compressor.compress(data, m_Between))
            return CBlobConverter::eCompressionFailed;
    } else {
        m_Between.swap(data);
    }
    if (!m_Crypter.encryptAll(m_Between, data))
        return CBlobConverter::eEncryptionFailed;
    return CBlobConverter::eNone;
}

CBlobConverter::TConvertError CBlobChunkCodec::decode(QByteArray& data)
{
    if (!m_Crypter.decryptAll(data, m_Between))
        return CBlobConverter::eDecryptionFailed;
    if (!m_Compressed) {
        data.swap(m_Between);
        return CBlobConverter::eNone;
    }
    if (!m_Compressor.decompress(m_Between, data))
        return CBlobConverter::eDecompressionFailed;
    return CBlobConverter::eNone;
}
