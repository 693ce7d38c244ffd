#pragma once

#include <QByteArray>

#include "IniFile/CCompressionSettings.h"

// Compresses and restores byte arrays in Qt's qCompress form (a 32-bit
// big-endian length, then a zlib stream), the same bytes as qCompress gives.
// Both write into out's own buffer, so that a caller converting chunk after
// chunk keeps one buffer instead of a fresh one per chunk. Keeps no state
// between calls; any number of threads may use one compressor at once.
//
// The length prefix of data to restore comes from outside (any member of a
// space writes blob records), so it is only a hint: what decompress reserves
// follows what the stream can really give, and nothing restores to more than
// the restore limit.
class CCompressor
{
public:
    // No writer of the system compresses a chunk larger than this.
    static constexpr qint64 kDefaultMaxRestoredSize = 256 * 1024 * 1024;

    explicit CCompressor(const CCompressionSettings& settings);
    virtual ~CCompressor();

    bool setCompressionSettings(const CCompressionSettings& settings);
    const CCompressionSettings& getCompressionSettings() const { return m_Settings; }
    // Set before the compressor is shared between threads.
    void setMaxRestoredSize(qint64 bytes);
    qint64 getMaxRestoredSize() const { return m_MaxRestoredSize; }

    // Both are true when out is not empty; an empty in leaves out unchanged.
    // decompress is false for data whose prefix or stream states more than
    // the restore limit.
    bool compress(const QByteArray& in, QByteArray& out) const;
    bool decompress(const QByteArray& in, QByteArray& out) const;

private:
    CCompressionSettings m_Settings;
    qint64 m_MaxRestoredSize = kDefaultMaxRestoredSize;
};
