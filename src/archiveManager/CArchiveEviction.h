#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QtGlobal>

// Which archived versions the cache clean-up gives up to cover an excess.
// Versions archived at the same time form one group and go together; the
// oldest groups go first, up to and including the group with which the freed
// size reaches the excess.
class CArchiveEviction
{
public:
    struct TRow
    {
        quint32 spaceID = 0;
        quint32 fileID = 0;
        quint32 versionID = 0;
        QByteArray globalID;
        qint64 archiveSize = 0;
        QDateTime archiveTime;
    };

    // The rows to evict, oldest group first. Rows without a size or a time
    // never take part: nothing would be freed, or their age is unknown.
    static QList<TRow> select(const QList<TRow>& candidates, qint64 excess);
};
