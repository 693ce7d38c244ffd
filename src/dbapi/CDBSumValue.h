#pragma once

#include <QVariant>

// The value of a SUM() column. The server hands out a DECIMAL, which the
// driver gives as text when the query asks for high precision (and as a
// double otherwise); the text is read exactly, and a NULL sum (no row
// qualified) is 0.
class CDBSumValue
{
public:
    static qint64 toInt64(const QVariant& value);
    static quint64 toUInt64(const QVariant& value);
};
