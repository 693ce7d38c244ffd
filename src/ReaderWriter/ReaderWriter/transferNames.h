#pragma once

#include <QString>

#include "threading/logging/quoted.h"

// How the transfer side derives the version part of a blob id and names the
// states of its stored events.
namespace transferNames {

// A blob id is the version id, "_" and a part number; ids without "_" are
// the version id itself.
inline QString blobPrefix(const QString& globalID)
{
    const int cut = globalID.indexOf(QLatin1Char('_'));
    return cut < 0 ? globalID : globalID.left(cut);
}

// The state of an incoming event that still waits to be applied.
constexpr quint32 kEventInWaiting = 1;
// Put off by the synchronizer: a blob exchange, a file event, a skipped file event.
constexpr quint32 kEventInExchangeDelayed = 5;
constexpr quint32 kEventInDelayed = 6;
constexpr quint32 kEventInSkipped = 7;
// A stored event whose stream cannot be read: kept for a reader that can,
// out of the way of the rows behind it.
constexpr quint32 kEventInUnreadable = 9;

}
