#pragma once

#include <QString>
#include <QtGlobal>

// A fresh identifier of 31 upper-case hexadecimal characters: a time part (16),
// a random part (7 decimal digits) and a process-wide counter part (8).
QString createUniqueID();

// The three parts, apart, for callers that need to check them.
namespace UniqueIDParts
{
QString timePart(quint32 milliseconds);
QString randomPart(quint32 random);
QString counterPart(quint32 counter);
} // namespace UniqueIDParts
