#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <QtGlobal>

// A fixed sequence of another member's changes to one space, as its device
// would have sent them, made from a seed, and the tree those changes leave:
// a small model of the space kept apart from the code that applies them.
//
// Every name is unique for the whole sequence, so that the outcome never
// depends on how name clashes are settled (tested on their own elsewhere).
class CSyncReplayScript
{
public:
    static constexpr const char* kRootID = "ROOT1";

    enum TKind
    {
        eCreateFile,
        eContentArrived,
        eNewVersion,
        eRenameFile,
        eMoveFile,
        eDeleteFile,
        eRecoverFile,
        eCreateFolder,
        eRenameFolder,
        eMoveFolder,
        eDeleteFolder
    };

    struct TStep
    {
        TKind kind = eCreateFile;
        // The file or folder the step is about.
        QString id;
        QString parentID;
        // Where the item is before the step ("/" or "/a/b/"), and its name.
        QString path;
        QString name;
        QString newName;
        // A move's or recovery's folder, and that folder's path with its name.
        QString targetID;
        QString targetPath;
        QString versionID;
        QString previousVersionID;
        QByteArray content;
        // The live folders and files below a deleted, renamed or moved folder.
        QStringList below;
        qint64 time = 0;
    };

    CSyncReplayScript(quint32 seed, int stepCount);

    const QVector<TStep>& steps() const { return m_Steps; }
    // What the disk must hold, below the space root: "/a/", "/a/f1.txt <size> <digest>".
    QStringList expectedDisk() const;
    // What the rows must say: path and name, trashed or not, the current
    // version, the one on disk and every version with its size.
    QStringList expectedRows() const;
    // How many steps of each kind the sequence holds, "kind count" each.
    QStringList kindCounts() const;

    static QString digest(const QByteArray& content);
    static QString kindName(TKind kind);

private:
    struct TEntry
    {
        QString id;
        bool folder = false;
        QString parentID;
        QString name;
        bool trashed = false;
        // A trashed row keeps the path it had then: only live rows follow
        // their folder's renames and moves.
        QString trashedPath;
        // Its content has not come yet.
        bool pending = false;
        QStringList versions;
        QList<qint64> sizes;
        QByteArray content;
    };

    quint32 next(quint32 bound);
    QString pathOf(const QString& id) const;
    // The path the item's row holds.
    QString rowPathOf(const QString& id) const;
    void trash(const QString& id);
    QString folderPathWithName(const QString& folderID) const;
    bool isLive(const QString& id) const;
    bool isBelow(const QString& id, const QString& folderID) const;
    QStringList liveFolders() const;
    QStringList entriesWhere(bool folder, bool trashed) const;
    QStringList liveBelow(const QString& folderID) const;
    QByteArray makeContent();
    QString newFileName(const QString& like);
    bool tryStep(TKind kind, TStep& step);

    quint32 m_State;
    int m_Counter = 0;
    QVector<TStep> m_Steps;
    QStringList m_Order;
    QHash<QString, TEntry> m_Entries;
    QStringList m_Pending;
};
