#pragma once

#include <QByteArray>

#include "IniFile/CCompressionSettings.h"

// Compresses and restores byte arrays in Qt's qCompress form (a 32-bit
// big-endian length, then a zlib stream), the same bytes as qCompress gives.
// Both write into out's own buffer, so that a caller converting chunk after
// chunk keeps one buffer instead of a fresh one per chunk. Keeps no state
// between calls; any number of threads may use one compressor at once.
class CCompressor
{
public:
    explicit CCompressor(const CCompressionSettings& settings);
    virtual ~CCompressor();

    bool setCompressionSettings(const CCompressionSettings& settings);
    const CCompressionSettings& getCompressionSettings() const { return m_Settings; }

    // Both are true when out is not empty; an empty in leaves out unchanged.
    bool compress(const QByteArray& in, QByteArray& out) const;
    bool decompress(const QByteArray& in, QByteArray& out) const;

private:
    CCompressionSettings m_Settings;
};
