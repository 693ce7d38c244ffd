#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "misc/CPath.h"

class QIODevice;

// Where a space's message log and blobs lie inside its folder on a WebDAV
// depot, and the rules that find the next free log position from a listing
// of a page folder. Several clients write into one folder with no server-side
// logic to help them, so these names and rules are the protocol itself.
class CWebDAVDepotLayout
{
public:
    // Message files per page folder when the depot's access key names none.
    static constexpr quint64 kDefaultLogPageSize = 2000;

    enum TPositionOutcome
    {
        eSamePage = 0,
        eNextPage = 1
    };

    // "log/<p>L/<n>M" of a log position, relative to the space folder; empty
    // for a page size of 0.
    static CPath logMessagePath(quint64 position, quint64 pageSize);
    // "data/<c>/<id>"; empty when the id cannot be a blob's name on the depot.
    static CPath blobPath(const QString& globalID);

    // Runs an XQuery over the input bound as $xml and writes the serialised
    // result into the output device.
    static bool runXQuery(const QByteArray& inputData, const QString& queryString, QIODevice* output);
    // The names a PROPFIND reply of depth 1 lists, relative to the listed folder.
    static bool parseListDirContent(const QByteArray& response, QList<CPath>& list);
    // The number of a log name: only "<digits><suffix>" counts, so that
    // temporary files named after a global id never take a position.
    static bool numberOfName(const QString& name, QChar suffix, quint32& number);
    // Page and message number of ".../<p>L/<n>M"; page 0, message 0 when the
    // path is not of that form.
    static bool positionOfPath(const CPath& path, quint32& page, quint32& message);
    static quint32 getNextFreeSlot(QList<quint32> numbers, quint32 start);
    // Moves target to the next free message file of its page folder as the
    // listing shows it, or to message 0 of the next page when the page is full.
    static TPositionOutcome applyPositionRule(const QByteArray& listing, CPath& target, quint32 pageSize);
};
