#pragma once

#include <QString>

// OriginalName as tbl_space keeps it: one percent-encoded URL path segment.
// The depot update builds a space's URL in the database from a depot URL, this
// name and "/", so a name may neither add path segments, a query or a
// fragment, nor step out of the depot's folder.
class CDBOriginalName
{
public:
    // The stored form of a name: every character outside the URL's unreserved
    // set percent-encoded, once: a "%" of the name is a character like any
    // other ("%41" is stored as "%2541"). False for "." and "..", which no
    // depot folder may be named.
    static bool toSegment(const QString& name, QString& segment);
    // The name exactly as it was given to toSegment.
    static QString fromSegment(const QString& segment);
};
