#pragma once

#include <QMetaEnum>
#include <QMetaObject>
#include <QString>

// The key name of a value of an enumeration registered with T's meta-object,
// or "<enumeration>(<value>)" when it has none.
template <class T>
QString enumToString(int value, const char* enumeration)
{
    const QMetaObject& meta = T::staticMetaObject;
    const int index = meta.indexOfEnumerator(enumeration);
    if (index >= 0) {
        const char* key = meta.enumerator(index).valueToKey(value);
        if (key)
            return QString::fromLatin1(key);
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(enumeration)).arg(value);
}
