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
    // As qUncompress: the length prefix sizes the buffer first, which grows
    // when the stream holds more.
    qint64 room = qMax<qint64>(qFromBigEndian<quint32>(in.constData()), 1);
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
        room *= 2;
    }
}
