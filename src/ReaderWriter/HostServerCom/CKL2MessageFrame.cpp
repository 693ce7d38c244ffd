#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"

#include <QString>
#include <QtEndian>

const QByteArray& CKL2MessageFrame::startMarker()
{
    static const QByteArray marker = QByteArray::fromHex("FA01AB02");
    return marker;
}

const QByteArray& CKL2MessageFrame::endMarker()
{
    static const QByteArray marker = QByteArray::fromHex("FA02CDFE");
    return marker;
}

namespace
{
QByteArray takeFront(QByteArray& data, qint64 count)
{
    const int length = int(qMin<qint64>(count, data.size()));
    const QByteArray front = data.left(length);
    data.remove(0, length);
    return front;
}
} // namespace

CKL2MessageFrame::TFields CKL2MessageFrame::take(QByteArray& data)
{
    TFields fields;
    fields.start = takeFront(data, 4);
    fields.checksumBytes = takeFront(data, 2);
    if (fields.checksumBytes.size() == 2)
        fields.storedChecksum = qFromLittleEndian<quint16>(fields.checksumBytes.constData());
    fields.sizeBytes = takeFront(data, 4);
    if (fields.sizeBytes.size() == 4)
        fields.size = qFromLittleEndian<quint32>(fields.sizeBytes.constData());
    fields.id = takeFront(data, kIDLength);
    fields.payload = takeFront(data, fields.size);
    fields.end = takeFront(data, 4);
    return fields;
}

bool CKL2MessageFrame::hasValidMarkers(const TFields& fields)
{
    return fields.start.toHex().compare("FA01AB02", Qt::CaseInsensitive) == 0
           && fields.end.toHex().compare("FA02CDFE", Qt::CaseInsensitive) == 0;
}

QString CKL2MessageFrame::idText(const QByteArray& id)
{
    const int zero = id.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? id : id.left(zero));
}

quint32 CKL2MessageFrame::updateChecksum(quint32 running, const QByteArray& bytes, int first, int count)
{
    quint32 h = running;
    for (int i = first; i < first + count; ++i) {
        const quint32 b = (i >= 0 && i < bytes.size()) ? quint8(bytes.at(i)) : 0u;
        h = (h << 4) + b;
        const quint32 g = h & 0xF0000000u;
        if (g != 0) {
            h ^= g;
            // The sign bit of g is copied into the vacated bits: the servers
            // and every client compute it so.
            h ^= quint32(qint32(g) >> 24);
        }
    }
    return h;
}

quint16 CKL2MessageFrame::finishChecksum(quint32 running)
{
    return quint16(((running >> 16) ^ running) & 0xFFFFu);
}

quint16 CKL2MessageFrame::checksum(const QByteArray& id, const QByteArray& payload)
{
    quint32 h = updateChecksum(0, id, 0, kIDLength);
    h = updateChecksum(h, payload, 0, payload.size());
    return finishChecksum(h);
}

QByteArray CKL2MessageFrame::build(const QByteArray& id, const QByteArray& payload)
{
    QByteArray frame = startMarker();
    char number[4];
    qToLittleEndian<quint16>(checksum(id, payload), number);
    frame.append(number, 2);
    qToLittleEndian<quint32>(quint32(payload.size()), number);
    frame.append(number, 4);
    frame.append(id);
    frame.append(payload);
    frame.append(endMarker());
    return frame;
}
