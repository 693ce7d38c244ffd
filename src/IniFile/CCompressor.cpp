#include "IniFile/CCompressor.h"

#include "threading/logging/createLogStream.h"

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
    out = qCompress(in, m_Settings.getCompressionLevel());
    return !out.isEmpty();
}

bool CCompressor::decompress(const QByteArray& in, QByteArray& out) const
{
    if (in.isEmpty()) {
        KL_CRITICAL << "no data to decompress ...";
        return false;
    }
    out = qUncompress(in);
    return !out.isEmpty();
}
