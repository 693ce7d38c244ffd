#pragma once

#include <QObject>
#include <QStringList>

class CFSJobSynchronizer;

// What a handler reports, as short entries in the order sent: "history:4"
// (class code), "newEvent:7", "refresh:/docs/", "trash:0" (count), "scan",
// "skipped:9" and "delayed:17" (error code). Events and scan jobs received by
// pointer are released at once.
class CSyncSignalLog : public QObject
{
    Q_OBJECT

public:
    void attach(CFSJobSynchronizer* job);
    // The entries that start with the prefix.
    QStringList like(const QString& prefix) const;

    QStringList entries;
};
