#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "CTestDatabase.h"

// A space folder on disk and its rows in the test's database (space 1,
// global id "SPACE1"), written as the archiver would have left them: one
// row per folder and file with the entry's inode as file-system id, and
// per file one version on disk with the file's size and modification time.
class CScanSpace
{
public:
    static constexpr quint32 kSpaceID = 1;

    CScanSpace() { QDir(m_Root.path()).mkpath(QStringLiteral("space/.korvalune/.xchgIn")); }

    // The space folder with a trailing "/".
    QString root() const { return m_Root.path() + QStringLiteral("/space/"); }
    QString absolute(const QString& relative) const { return root() + relative; }

    // Entries ending with "/" are folders, the others files holding their own name.
    bool make(const QStringList& entries) const
    {
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                if (!QDir().mkpath(absolute(entry)))
                    return false;
                continue;
            }
            if (!write(entry, entry.toUtf8()))
                return false;
        }
        return true;
    }

    bool write(const QString& relative, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(absolute(relative)).path());
        QFile file(absolute(relative));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    static quint64 inode(const QString& path)
    {
        struct stat info;
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
    }
    quint64 inodeOf(const QString& relative) const { return inode(absolute(relative)); }

    // The SQL of the space row and its root row.
    static QString spaceSql()
    {
        return QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID) VALUES (1, 's', 'SPACE1');"
                              "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, "
                              "CurrentVersionInFSID) VALUES (1, 1, '', '/', 1, 'R', 0, 4294967295);");
    }

    // The rows of everything below the folder as it is now (the exchange
    // folder left out, as the archiver never records it). With fingerprints,
    // each version carries the MD5 digest of its file.
    QString treeSql(bool fingerprints = false)
    {
        QStringList dirRows;
        QStringList fileRows;
        QStringList versionRows;
        QDirIterator it(root(), QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        for (const QString& path : qAsConst(paths)) {
            const QString relative = path.mid(root().size());
            if (relative.startsWith(QLatin1String(".korvalune")))
                continue;
            const QFileInfo info(path);
            const int slash = relative.lastIndexOf(QLatin1Char('/'));
            const QString folder = QLatin1Char('/') + (slash < 0 ? QString() : relative.left(slash + 1));
            const QString name = info.fileName();
            const qint64 time = info.lastModified().toMSecsSinceEpoch();
            const quint32 id = ++m_LastID;
            if (info.isDir()) {
                dirRows << QStringLiteral("(%1, 1, %2, %3, 1, 'D%1', 0, NULL, 4294967295, %4, %5)")
                               .arg(id).arg(text(folder), text(name)).arg(time).arg(inode(path));
                continue;
            }
            const quint32 version = id + 100000;
            fileRows << QStringLiteral("(%1, 1, %2, %3, 0, 'F%1', 0, %4, %4, %5, %6)")
                            .arg(id).arg(text(folder), text(name)).arg(version).arg(time).arg(inode(path));
            QString fingerprint = QStringLiteral("NULL");
            if (fingerprints) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                fingerprint = QStringLiteral("UNHEX('%1')").arg(QString::fromLatin1(
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
            }
            versionRows << QStringLiteral("(%1, 1, %2, 'V%2', 1, 0, %3, %4, %5)")
                               .arg(version).arg(id).arg(info.size()).arg(time).arg(fingerprint);
        }
        QString sql;
        const QString fileColumns = QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, NameConfirmed, CurrentVersionID, "
            "CurrentVersionInFSID, Created, FSID) VALUES ");
        const QString versionColumns = QStringLiteral(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, "
            "Fingerprint) VALUES ");
        // In statements of a bounded size, so that large trees pass the server's packet limit.
        auto inserts = [&sql](const QString& columns, const QStringList& rows) {
            for (int from = 0; from < rows.size(); from += 2000)
                sql += columns + rows.mid(from, 2000).join(QLatin1Char(',')) + QLatin1Char(';');
        };
        inserts(fileColumns, dirRows);
        inserts(fileColumns, fileRows);
        inserts(versionColumns, versionRows);
        return sql;
    }

    // Every row of the space's tree, to show that nothing changed.
    static QString rowsOf(const CTestDatabase& database)
    {
        QString out;
        database.runSql(QStringLiteral("SELECT CONCAT_WS('|', f.ID, f.Path, f.Name, f.Flags, IFNULL(f.TrashTime, '-'), "
                                       "IFNULL(f.FSID, '-')) FROM kl2.tbl_file f ORDER BY f.ID"),
                        &out);
        return out;
    }

private:
    static QString text(const QString& value)
    {
        QString escaped = value;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + escaped + QLatin1Char('\'');
    }

    QTemporaryDir m_Root;
    quint32 m_LastID = 1;
};
