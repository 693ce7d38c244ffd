#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

// The id lists of events: ordered, without repeats, in the order of first addition.
class CIdList
{
public:
    template <typename T>
    static void addUnique(QList<T>& list, const T& value)
    {
        if (!list.contains(value))
            list.append(value);
    }

    // The search runs over the list as it grows, so a value repeated in `values` is added once.
    template <typename T>
    static void addUnique(QList<T>& list, const QList<T>& values)
    {
        for (const T& value : values)
            addUnique(list, value);
    }

    static void addUnique(QStringList& list, const QString& value)
    {
        if (!list.contains(value))
            list.append(value);
    }

    static void addUnique(QStringList& list, const QStringList& values)
    {
        for (const QString& value : values)
            addUnique(list, value);
    }

    // A list of local ids as one list value of unsigned elements, in list order.
    static QVariant toVariant(const QList<quint32>& ids)
    {
        QVariantList list;
        list.reserve(ids.size());
        for (quint32 id : ids)
            list.append(QVariant(static_cast<uint>(id)));
        return QVariant(list);
    }

    // The unsigned form of every element, in order, repeats included.
    static QList<quint32> fromVariant(const QVariant& value)
    {
        QList<quint32> ids;
        const QVariantList list = value.toList();
        ids.reserve(list.size());
        for (const QVariant& element : list)
            ids.append(element.toUInt());
        return ids;
    }
};
