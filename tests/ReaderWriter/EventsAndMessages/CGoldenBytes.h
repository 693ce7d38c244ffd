#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

// Writes the expected binary form by hand, byte by byte from the format tables
// (big-endian numbers, UTF-16BE strings, tag bytes), without QDataStream or the
// codec, so that tests compare the code under test with an independent encoder.
class CGoldenBytes
{
public:
    // Julian day and milliseconds of 2020-01-02 03:04:05.006, as python's
    // date.toordinal() + 1721425 gives the day.
    static constexpr quint32 kSampleJulianDay = 2458851;
    static constexpr quint32 kSampleMilliseconds = 11045006;
    // The time-spec byte of a UTC time at the Qt 4 stream version, and of a null time.
    static constexpr quint8 kSpecUtc = 2;
    static constexpr quint8 kSpecNull = 0xFF;

    static QByteArray fromHex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

    CGoldenBytes& raw(const QByteArray& bytes)
    {
        m_Bytes += bytes;
        return *this;
    }
    CGoldenBytes& byte(quint8 value)
    {
        m_Bytes += static_cast<char>(value);
        return *this;
    }
    CGoldenBytes& be32(quint32 value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            byte(static_cast<quint8>(value >> shift));
        return *this;
    }
    CGoldenBytes& be64(quint64 value)
    {
        be32(static_cast<quint32>(value >> 32));
        return be32(static_cast<quint32>(value));
    }
    CGoldenBytes& qstring(const QString& text)
    {
        if (text.isNull())
            return be32(0xFFFFFFFFu);
        be32(static_cast<quint32>(text.size() * 2));
        for (QChar c : text) {
            byte(static_cast<quint8>(c.unicode() >> 8));
            byte(static_cast<quint8>(c.unicode()));
        }
        return *this;
    }
    CGoldenBytes& qbytes(const QByteArray& bytes)
    {
        if (bytes.isNull())
            return be32(0xFFFFFFFFu);
        be32(static_cast<quint32>(bytes.size()));
        return raw(bytes);
    }

    // Tagged values.
    CGoldenBytes& i32(qint32 value) { return byte(0x21).be32(static_cast<quint32>(value)); }
    CGoldenBytes& u32(quint32 value) { return byte(0x22).be32(value); }
    CGoldenBytes& i64(qint64 value) { return byte(0x24).be64(static_cast<quint64>(value)); }
    CGoldenBytes& boolean(bool value) { return byte(0x26).byte(value ? 1 : 0); }
    CGoldenBytes& str(const QString& text) { return byte(0x28).qstring(text); }
    CGoldenBytes& bytes(const QByteArray& value) { return byte(0x29).qbytes(value); }
    CGoldenBytes& dateTime(quint32 julianDay, quint32 milliseconds, quint8 spec)
    {
        return byte(0x2A).be32(julianDay).be32(milliseconds).byte(spec);
    }
    CGoldenBytes& sampleTime() { return dateTime(kSampleJulianDay, kSampleMilliseconds, kSpecUtc); }
    CGoldenBytes& nullTime() { return dateTime(0, 0xFFFFFFFFu, kSpecNull); }
    // A list of unsigned ids: each element in the variant form (type id 3, null flag 0).
    CGoldenBytes& uintList(const QList<quint32>& ids)
    {
        byte(0x2B).be32(static_cast<quint32>(ids.size()));
        for (quint32 id : ids)
            be32(3).byte(0).be32(id);
        return *this;
    }
    CGoldenBytes& strList(const QStringList& list)
    {
        byte(0x2C).be32(static_cast<quint32>(list.size()));
        for (const QString& text : list)
            qstring(text);
        return *this;
    }

    // Object frames.
    CGoldenBytes& frame(qint32 version, quint8 classCode, quint8 marker = 0x41)
    {
        return be32(static_cast<quint32>(version)).byte(marker).byte(classCode);
    }
    CGoldenBytes& end() { return byte(0x00); }
    CGoldenBytes& nullObject() { return be32(0xFFFFFFFFu).byte(0xFF).byte(0x00); }

    const QByteArray& bytes() const { return m_Bytes; }
    operator QByteArray() const { return m_Bytes; }

private:
    QByteArray m_Bytes;
};
