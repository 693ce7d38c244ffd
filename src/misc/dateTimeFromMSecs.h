#pragma once

#include <QDateTime>

// Stored times are doubles of milliseconds since 1970-01-01 00:00 UTC; this is
// the one rule that turns them back into a UTC date-time (whole seconds first,
// then the remaining milliseconds, both truncated toward zero).
QDateTime dateTimeFromMSecs(double milliseconds);
// The same for an unsigned count (divided without sign).
QDateTime dateTimeFromMSecs(quint64 milliseconds);
