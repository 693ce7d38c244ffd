#pragma once

#include <QByteArray>
#include <QtGlobal>

// The frame in which a KL2 server log holds one message (integers
// little-endian):
//   start marker FA 01 AB 02 | checksum (2) | payload size (4) |
//   name (32 ASCII bytes: the global ID and "M") | payload | end marker FA 02 CD FE
// The one reader and writer of that layout.
class CKL2MessageFrame
{
public:
    static constexpr int kIDLength = 32;
    // Bytes of a frame besides its payload.
    static constexpr int kOverhead = 46;

    static const QByteArray& startMarker();
    static const QByteArray& endMarker();

    // The fields taken from the front of a byte array, each as long as the
    // data left allows.
    struct TFields
    {
        QByteArray start;
        QByteArray checksumBytes;
        QByteArray sizeBytes;
        QByteArray id;
        QByteArray payload;
        QByteArray end;
        quint16 storedChecksum = 0;
        quint32 size = 0;
    };

    // Removes one frame's fields from the front of data.
    static TFields take(QByteArray& data);
    // Both markers compare equal, as hexadecimal text without regard to case.
    static bool hasValidMarkers(const TFields& fields);
    // The message name: the ID field as text up to its first zero byte.
    static QString idText(const QByteArray& id);

    // Continues the running value over count bytes from first; bytes beyond
    // the end of the data count as 0.
    static quint32 updateChecksum(quint32 running, const QByteArray& bytes, int first, int count);
    // The 16-bit checksum of a running value.
    static quint16 finishChecksum(quint32 running);
    // The checksum of the 32-byte ID field and the payload.
    static quint16 checksum(const QByteArray& id, const QByteArray& payload);

    // The frame of a payload under a 32-byte name.
    static QByteArray build(const QByteArray& id, const QByteArray& payload);
};
