#pragma once

#include <QString>

// When two names in one folder are one name to the local database: letter
// case, the Unicode normalisation form and compatibility forms make no
// difference, accents and trailing blanks do. Every decision that matches a
// name on disk with a recorded one goes through here, so that the disk side
// never tells apart two names the database takes for one.
class CNameEquality
{
public:
    // The form under which equal names are identical.
    static QString key(const QString& name);
    static bool same(const QString& left, const QString& right) { return key(left) == key(right); }
};
