#include "ReaderWriter/HostServerCom/CKL1LogLine.h"

#include <QString>

#include "misc/CSafePathComponent.h"

CKL1LogLine::TKind CKL1LogLine::classify(const QByteArray& line, bool strict)
{
    if (line.isEmpty())
        return eEmpty;
    if (line.size() != kIDLength)
        return eWrongLength;
    if (!line.endsWith('M'))
        return eNotAnID;
    if (strict) {
        for (const char c : line) {
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == 'M'))
                return eNotAnID;
        }
        return eMessageID;
    }
    return CSafePathComponent::isSafe(QString::fromLatin1(line)) ? eMessageID : eNotAnID;
}

QList<QByteArray> CKL1LogLine::split(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QByteArray text = data;
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}
