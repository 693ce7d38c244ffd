#pragma once

#include <QByteArray>

#include "IniFile/CBlobConverter.h"

class CCompressor;
class CCrypter;

// The steps of the blob format for one chunk: its record is the complete
// encryption, restarted from the blob's IV, of the chunk's qCompress form (of
// the chunk itself when it is stored uncompressed); and back. Chunks are
// independent of each other, so any thread with a crypter of its own set up
// with the blob's key and IV turns them into the same records.
//
// Both steps work in place in the caller's buffer and keep one buffer of
// their own between calls: converting chunk after chunk allocates nothing.
class CBlobChunkCodec
{
public:
    // The crypter is set up for the direction by the caller.
    CBlobChunkCodec(CCrypter& crypter, const CCompressor& compressor, bool compressed);

    // A chunk in, its record out.
    CBlobConverter::TConvertError encode(QByteArray& data);
    // A record in, the restored chunk out.
    CBlobConverter::TConvertError decode(QByteArray& data);

private:
    CCrypter& m_Crypter;
    const CCompressor& m_Compressor;
    const bool m_Compressed;
    QByteArray m_Between;
};
