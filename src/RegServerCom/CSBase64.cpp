#include "RegServerCom/CSBase64.h"

#include <cctype>

QByteArray base64Encode(const QByteArray& bytes, int lineLength)
{
    const QByteArray flat = bytes.toBase64();
    if (lineLength <= 0)
        return flat;
    lineLength = (lineLength + 3) / 4 * 4;
    QByteArray out;
    out.reserve(flat.size() + flat.size() / lineLength * 2);
    for (int at = 0; at < flat.size(); at += lineLength) {
        if (at)
            out += "\r\n";
        out += flat.mid(at, lineLength);
    }
    return out;
}

QByteArray base64Decode(const QByteArray& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    }
    return QByteArray::fromBase64(compact);
}
