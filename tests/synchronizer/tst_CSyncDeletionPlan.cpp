// What a deletion takes off the disk and what it leaves, decided before
// anything is touched.

#include <QtTest>

#include "synchronizer/CSyncDeletionPlan.h"

namespace
{
// "d:a" a folder, "f:a/x" a recorded file, "w:a/y" a file with unrecorded
// work, "l:a/z" a symbolic link.
QList<CSyncDeletionPlan::TEntry> entriesOf(const QStringList& items)
{
    QList<CSyncDeletionPlan::TEntry> entries;
    for (const QString& item : items) {
        CSyncDeletionPlan::TEntry entry;
        entry.relativePath = item.mid(2);
        entry.isDirectory = item.startsWith(QLatin1String("d:"));
        entry.isLink = item.startsWith(QLatin1String("l:"));
        entry.localWork = item.startsWith(QLatin1String("w:"));
        entries << entry;
    }
    return entries;
}
} // namespace

class tst_CSyncDeletionPlan : public QObject
{
    Q_OBJECT

private slots:
    void folderDeletion_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("keepLocalWork");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("removeFolder");

        const QStringList tree{"d:a", "f:a/x", "d:a/b", "w:a/b/new", "d:a/c", "f:a/c/old", "l:link", "f:y"};
        QTest::newRow("recorded content goes whole")
            << QStringList{"d:a", "f:a/x", "d:a/b", "f:a/b/z", "f:y"} << true << QStringList{"a/x", "a/b/z", "y"}
            << QStringList{"a/b", "a"} << QStringList() << true;
        QTest::newRow("unrecorded work keeps the folders above it")
            << tree << true << QStringList{"a/x", "a/c/old", "y"} << QStringList{"a/c"}
            << QStringList{"a/b/new", "link"} << false;
        QTest::newRow("the user's own deletion takes all, links unlinked")
            << tree << false << QStringList{"a/x", "a/b/new", "a/c/old", "link", "y"}
            << QStringList{"a/c", "a/b", "a"} << QStringList() << true;
        QTest::newRow("a kept item only holds folders it lies in")
            << QStringList{"d:a", "f:a/x", "w:ab"} << true << QStringList{"a/x"} << QStringList{"a"}
            << QStringList{"ab"} << false;
        QTest::newRow("a link to a folder is not entered")
            << QStringList{"l:outside"} << true << QStringList() << QStringList() << QStringList{"outside"} << false;
        QTest::newRow("every folder after its content")
            << QStringList{"d:a", "d:a/b", "d:a/b/c", "d:d", "d:a/bc"} << true << QStringList()
            << QStringList{"d", "a/bc", "a/b/c", "a/b", "a"} << QStringList() << true;
        QTest::newRow("empty folder") << QStringList() << true << QStringList() << QStringList() << QStringList()
                                      << true;
    }

    void folderDeletion()
    {
        QFETCH(QStringList, entries);
        QFETCH(bool, keepLocalWork);
        const CSyncDeletionPlan::TFolderPlan plan =
            CSyncDeletionPlan::planFolderDeletion(entriesOf(entries), keepLocalWork);
        QTEST(plan.files, "files");
        QTEST(plan.folders, "folders");
        QTEST(plan.kept, "kept");
        QTEST(plan.removeFolder, "removeFolder");
    }

    void diskName_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<bool>("placeholderTooLong");
        QTest::addColumn<QString>("name");
        QTest::newRow("content on disk") << 7u << false << "a.txt";
        QTest::newRow("only its placeholder") << 0u << false << "a.txt.korvalune";
        QTest::newRow("placeholder name too long") << 0u << true << "a.txt";
    }

    void diskName()
    {
        QFETCH(quint32, inFS);
        QFETCH(bool, placeholderTooLong);
        QTEST(CSyncDeletionPlan::diskName(QStringLiteral("a.txt"), inFS, placeholderTooLong), "name");
    }

    void purge_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<bool>("pathTooLong");
        QTest::addColumn<bool>("placeholderTooLong");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("deleteFile");
        QTest::addColumn<bool>("resetMarker");
        QTest::newRow("copy on disk") << 7u << false << false << true << true << true;
        QTest::newRow("already purged") << 0u << false << false << false << false << false;
        QTest::newRow("path too long: marker only") << 7u << true << true << false << false << true;
        QTest::newRow("only the placeholder too long") << 7u << false << true << false << true << true;
    }

    void purge()
    {
        QFETCH(quint32, inFS);
        QFETCH(bool, pathTooLong);
        QFETCH(bool, placeholderTooLong);
        const CSyncDeletionPlan::TPurgeSteps steps = CSyncDeletionPlan::planPurge(inFS, pathTooLong, placeholderTooLong);
        QTEST(steps.createPlaceholder, "placeholder");
        QTEST(steps.deleteLocalFile, "deleteFile");
        QTEST(steps.resetMarker, "resetMarker");
    }

    void versionDeletion_data()
    {
        QTest::addColumn<quint32>("inFS");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("pathTooLong");
        QTest::addColumn<bool>("placeholderTooLong");
        QTest::addColumn<bool>("touchDisk");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("the version on disk") << 102u << false << false << false << true << true << true;
        QTest::newRow("another version on disk") << 101u << false << false << false << true << false << false;
        QTest::newRow("nothing on disk") << 0u << false << false << false << true << false << false;
        QTest::newRow("file in the trash") << 102u << true << false << false << false << false << false;
        QTest::newRow("path too long") << 102u << false << true << true << false << false << false;
        QTest::newRow("placeholder name too long") << 102u << false << false << true << true << true << false;
    }

    void versionDeletion()
    {
        QFETCH(quint32, inFS);
        QFETCH(bool, trashed);
        QFETCH(bool, pathTooLong);
        QFETCH(bool, placeholderTooLong);
        const CSyncDeletionPlan::TVersionSteps steps =
            CSyncDeletionPlan::planVersionDeletion(102, inFS, trashed, pathTooLong, placeholderTooLong);
        QTEST(steps.touchDisk, "touchDisk");
        QTEST(steps.replaceByPlaceholder, "replace");
        QTEST(steps.createPlaceholder, "placeholder");
    }
};

QTEST_GUILESS_MAIN(tst_CSyncDeletionPlan)
#include "tst_CSyncDeletionPlan.moc"
