#include "archiveManager/CArchiveEviction.h"

#include <algorithm>

QList<CArchiveEviction::TRow> CArchiveEviction::select(const QList<TRow>& candidates, qint64 excess)
{
    QList<TRow> rows;
    for (const TRow& row : candidates) {
        if (row.archiveSize > 0 && row.archiveTime.isValid())
            rows.append(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TRow& a, const TRow& b) { return a.archiveTime < b.archiveTime; });
    QList<TRow> chosen;
    qint64 olderTotal = 0;
    int index = 0;
    while (index < rows.size() && olderTotal < excess) {
        const QDateTime time = rows.at(index).archiveTime;
        qint64 groupSize = 0;
        while (index < rows.size() && rows.at(index).archiveTime == time) {
            groupSize += rows.at(index).archiveSize;
            chosen.append(rows.at(index));
            ++index;
        }
        olderTotal += groupSize;
    }
    return chosen;
}
