#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What two space folders hold, compared entry by entry: the user's folders
// and files with their sizes and contents; the space's own meta folder is
// not the user's and stays out.
class CTreeComparison
{
public:
    struct TEntry
    {
        bool m_IsFolder = false;
        qint64 m_Size = 0;
        QByteArray m_Digest;

        bool operator==(const TEntry& other) const
        {
            return m_IsFolder == other.m_IsFolder && m_Size == other.m_Size && m_Digest == other.m_Digest;
        }
    };
    using TTree = QMap<QString, TEntry>;

    static TTree snapshot(const QString& root);
    // Empty when equal; otherwise one line per differing path, sorted.
    static QString diff(const TTree& left, const TTree& right, const QString& leftName, const QString& rightName);
};
