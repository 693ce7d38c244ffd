#pragma once

#include <QByteArray>
#include <QList>

// The lines of a KL1 server log: each the ID of one message (its global ID
// and "M", 32 characters) followed by a newline. What a line may be is
// decided here, before any of it becomes a file name or a server path.
class CKL1LogLine
{
public:
    static constexpr int kIDLength = 32;

    enum TKind
    {
        eEmpty,
        eMessageID,
        // Not 32 characters long.
        eWrongLength,
        // 32 characters that are no message ID under the parsing mode.
        eNotAnID
    };

    // Strict: only digits, "A" to "F" and "M", ending in "M". Otherwise any
    // name that is safe as one file name and ends in "M".
    static TKind classify(const QByteArray& line, bool strict);
    // The buffered log data split at every newline, one trailing newline dropped.
    static QList<QByteArray> split(const QByteArray& data);
};
