#pragma once

#include <QByteArray>

#include "IniFile/CCompressionSettings.h"

// Compresses and restores byte arrays in Qt's qCompress form (a 32-bit
// big-endian length, then a zlib stream). Keeps no state between calls.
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
