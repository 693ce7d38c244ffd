#include "IniFile/CCompressor.h"

#include <QtEndian>
#include <limits>
#include <zlib.h>

#include "threading/logging/createLogStream.h"

namespace
{
// The largest array a QByteArray holds, as qUncompress bounds it.
constexpr qint64 kMaxArraySize = std::numeric_limits<int>::max() - 64;

// Room for size bytes in out's buffer, kept when it is large enough.
bool makeRoom(QByteArray& out, qint64 size)
{
    if (size > kMaxArraySize)
        return false;
    out.reserve(int(size));
    out.resize(int(size));
    return true;
}

// Deflate gives at most 1032 bytes for one byte of stream (a 258-byte match
// in two bits), so a stream of n bytes never restores to more.
constexpr qint64 kMaxInflateRatio = 1032;

qint64 restorableFrom(qint64 streamBytes)
{
    return streamBytes * kMaxInflateRatio;
}
} // namespace

CCompressor::CCompressor(const CCompressionSettings& settings)
    : m_Settings(settings)
{
}

CCompressor::~CCompressor() = default;

bool CCompressor::setCompressionSettings(const CCompressionSettings& settings)
{
    m_Settings = settings;
    return true;
}

void CCompressor::setMaxRestoredSize(qint64 bytes)
{
    m_MaxRestoredSize = qBound<qint64>(1, bytes, kMaxArraySize);
}

bool CCompressor::compress(const QByteArray& in, QByteArray& out) const
{
    if (in.isEmpty()) {
        KL_CRITICAL << "no data to compress ...";
        return false;
    }
    if (&in == &out) {
        const QByteArray copy = in;
        return compress(copy, out);
    }
    int level = m_Settings.getCompressionLevel();
    // As qCompress: a level outside zlib's range is zlib's default.
    if (level < -1 || level > 9)
        level = -1;
    uLongf length = compressBound(uLong(in.size()));
    if (!makeRoom(out, qint64(length) + 4)) {
        out.resize(0);
        return false;
    }
    qToBigEndian<quint32>(quint32(in.size()), out.data());
    const int result = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &length,
                                 reinterpret_cast<const Bytef*>(in.constData()), uLong(in.size()), level);
    if (result != Z_OK) {
        KL_CRITICAL << "failed to compress ... zlib error" << result;
        out.resize(0);
        return false;
    }
    out.resize(int(length) + 4);
    return true;
}

bool CCompressor::decompress(const QByteArray& in, QByteArray& out) const
{
    if (in.isEmpty()) {
        KL_CRITICAL << "no data to decompress ...";
        return false;
    }
    if (&in == &out) {
        const QByteArray copy = in;
        return decompress(copy, out);
    }
    out.resize(0);
    if (in.size() <= 4) {
        if (in != QByteArray(4, '\0')) {
            KL_WARNING << "compressed data is corrupted ...";
        }
        return false;
    }
    // As qUncompress the length prefix is the first guess of the size, and
    // the buffer grows when the stream holds more; but the guess never
    // exceeds what the stream can give, so a short record stating gigabytes
    // reserves kilobytes. The buffer grows only after the stream has filled
    // it, which bounds it by twice what the bytes really restore to.
    const qint64 stated = qFromBigEndian<quint32>(in.constData());
    if (stated > m_MaxRestoredSize) {
        KL_WARNING << "compressed data is corrupted ... it states" << stated << "bytes, the limit is"
                   << m_MaxRestoredSize;
        return false;
    }
    qint64 room = qBound<qint64>(1, stated, qMin(restorableFrom(in.size() - 4), m_MaxRestoredSize));
    for (;;) {
        if (!makeRoom(out, room)) {
            KL_WARNING << "compressed data is corrupted ...";
            out.resize(0);
            return false;
        }
        uLongf length = uLongf(room);
        const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                      reinterpret_cast<const Bytef*>(in.constData() + 4), uLong(in.size() - 4));
        if (result == Z_OK) {
            out.resize(int(length));
            return !out.isEmpty();
        }
        if (result != Z_BUF_ERROR) {
            KL_WARNING << "compressed data is corrupted ... zlib error" << result;
            out.resize(0);
            return false;
        }
        if (room >= m_MaxRestoredSize) {
            KL_WARNING << "compressed data is corrupted ... it restores to more than the limit of"
                       << m_MaxRestoredSize << "bytes";
            out.resize(0);
            return false;
        }
        room = qMin(room * 2, m_MaxRestoredSize);
    }
}
