#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QtGlobal>

class CSyncTestFixture;
class CEventsFile;

// A space 1 with rows and files for the handler tests: the root row, folders
// and files written as SQL and the disk entries made to match.
class CSyncFileTree
{
public:
    static constexpr const char* kThisDevice = "THISDEVICE";

    explicit CSyncFileTree(CSyncTestFixture& fixture);

    // Fresh tables, space data (download-content mode as given), exchange
    // folders, the root row and the device rows.
    bool reset(quint32 downloadContent = 0);
    QString root() const;

    // A row; currentVersionInFS 0 is stored as NULL (no content on disk).
    bool addFolder(quint32 id, const QString& path, const QString& name, const QString& globalID, bool trashed = false,
                   bool onDisk = true);
    bool addFile(quint32 id, const QString& path, const QString& name, const QString& globalID, bool contentOnDisk,
                 bool trashed = false, int nameConfirmed = 0, bool archived = true, bool versionDeleted = false);

    // The disk entries below the root (".korvalune" left out), "/a/b.txt"
    // form with sizes for files: "/a/", "/a/b.txt 5".
    QStringList disk() const;
    // "Path|Name|trashed|CurrentVersionInFSID|NameConfirmed" of a row.
    QString row(const QString& globalID) const;
    // The current entries of every row, ordered by id, in the row() form.
    QStringList rows() const;

    // An event of the class, for space 1, made by the member's device, with
    // its row stored.
    template <class TEvent>
    TEvent* event(const QString& fileGlobalID, const QString& path, const QString& name, quint8 creatorType = 3,
                  const QString& device = QString());

private:
    void finish(CEventsFile* event, const QString& fileGlobalID, const QString& path, const QString& name,
                quint8 creatorType, const QString& device);

    CSyncTestFixture& m_Fixture;
};

template <class TEvent>
TEvent* CSyncFileTree::event(const QString& fileGlobalID, const QString& path, const QString& name,
                             quint8 creatorType, const QString& device)
{
    auto* made = new TEvent();
    finish(made, fileGlobalID, path, name, creatorType, device);
    return made;
}
