#pragma once

#include <QString>
#include <QtGlobal>

// The common base of the rows the space model hands to its views, so that a
// tree model holds rows of any kind behind one pointer type.
class CFileTreeEntry
{
public:
    CFileTreeEntry() = default;
    CFileTreeEntry(const CFileTreeEntry&) = default;
    CFileTreeEntry& operator=(const CFileTreeEntry&) = default;
    virtual ~CFileTreeEntry() = default;

    // A diagnostic text for log lines, never parsed.
    virtual QString toString() const { return QStringLiteral("root"); }
    // The row id the views compare rows by; 0 where the row kind has none.
    virtual quint32 id() const { return 0; }

    // A space row's own id, a member row's space; 0 for the other kinds,
    // which carry their space in a field of their own.
    quint32 getEntrySpaceID() const { return m_EntrySpaceID; }
    void setEntrySpaceID(quint32 spaceID) { m_EntrySpaceID = spaceID; }

private:
    quint32 m_EntrySpaceID = 0;
};
