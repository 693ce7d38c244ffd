#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class CServerAccessKeyFile;

// The index of the local depot access keys from depot URL to global depot
// id, for WebDAV depots and personal storage servers. Building it converts
// WebDAV keys of the first format to the current one with a fresh depot id,
// and refuses a key set in which two keys describe one depot URL.
class CDoduConverter
{
public:
    // Adds to the index (never empties it). False at the first duplicate URL,
    // and when a converted key could not be saved: its depot would get
    // another id at the next load.
    bool loadInServerAccessKeys();
    bool getGlobalDepotID(const QString& url, QByteArray& globalDepotID) const;
    bool containsGlobalDepotID(const QByteArray& globalDepotID) const;
    void clear();

    // The index key of a key file; empty for a key that is not indexed.
    static QString indexKeyOf(const CServerAccessKeyFile& key);

private:
    // The key in the current format under a new id; false when its file could not be written.
    static bool convert(CServerAccessKeyFile& key, QByteArray& globalDepotID);

    QMap<QString, QByteArray> m_GlobalDepotIDs;
};
