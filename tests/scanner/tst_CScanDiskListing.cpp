#include <QtTest>

#include <atomic>

#include "fsFilter/CFSFilter.h"
#include "scanner/CScanDiskListing.h"
#include "support/CScanSpace.h"
#include "threading/threads/CBasicThread.h"

namespace
{
const QDir::Filters kFilters =
    QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

class CNameFilter : public CFSFilter
{
public:
    explicit CNameFilter(const QString& excluded)
        : m_Excluded(excluded)
    {
    }
    bool isExcludedInSpace(quint32, const QString&, const QString&, const QString& name, bool, qint32&) override
    {
        return name == m_Excluded;
    }

private:
    QString m_Excluded;
};

// Takes a listing only once it has been asked to exit, as a scan told to
// stop while the disk is listed.
class CStoppingOwner : public CBasicThread
{
public:
    explicit CStoppingOwner(const QString& root)
        : CBasicThread(false, nullptr, "CStoppingOwner")
        , m_Root(root)
    {
    }
    std::atomic<bool> m_Waiting{false};
    bool m_Taken = true;
    int m_Records = -1;

protected:
    int runMethod() override
    {
        m_Waiting = true;
        QDeadlineTimer deadline(10000);
        while (!isCurrentThreadFinishing() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        CScanDiskListing listing(m_Root, m_Root, nullptr, kFilters, 2);
        listing.start();
        QList<CKLFileInfo> dirs;
        QList<CKLFileInfo> files;
        m_Taken = listing.take(dirs, files);
        m_Records = dirs.size() + files.size();
        return 0;
    }

private:
    QString m_Root;
};

QStringList places(const QList<CKLFileInfo>& records)
{
    QStringList result;
    for (const CKLFileInfo& record : records)
        result << record.m_Path + record.m_Name;
    return result;
}
} // namespace

class tst_CScanDiskListing : public QObject
{
    Q_OBJECT

private slots:
    // Space-relative records in the identity order, without what the filter
    // excludes, handed over once.
    void listsTreeAsRecords()
    {
        CScanSpace space;
        QVERIFY(space.make({"a/", "a/x.txt", "b.txt", "skip.txt", "a/skip.txt"}));
        const QString root = space.absolute(QString());
        CNameFilter filter(QStringLiteral("skip.txt"));
        CScanDiskListing listing(space.absolute(QStringLiteral("a/")), root, &filter, kFilters, 2);
        CScanDiskListing whole(root, root, &filter, kFilters, 2);
        listing.start();
        whole.start();
        QList<CKLFileInfo> dirs;
        QList<CKLFileInfo> files;
        QVERIFY(listing.take(dirs, files));
        QVERIFY(dirs.isEmpty());
        QCOMPARE(places(files), QStringList({"/a/x.txt"}));
        QCOMPARE(files.first().m_Size, qint64(7));
        QCOMPARE(files.first().m_FSID, space.inodeOf(QStringLiteral("a/x.txt")));
        QVERIFY(!listing.take(dirs, files));

        QVERIFY(whole.take(dirs, files));
        QVERIFY(places(dirs).contains(QStringLiteral("/a")));
        QCOMPARE(places(files).filter(QStringLiteral(".txt")).size(), 2);
        QVERIFY(!places(files).join(QLatin1Char(' ')).contains(QStringLiteral("skip")));
        for (const QList<CKLFileInfo>* list : {&dirs, &files}) {
            for (int i = 1; i < list->size(); ++i)
                QVERIFY(list->at(i - 1).m_FSID < list->at(i).m_FSID);
        }
    }

    void stoppingOwnerGetsNothing()
    {
        CScanSpace space;
        QVERIFY(space.make({"a/", "a/x.txt", "b.txt"}));
        CStoppingOwner owner(space.absolute(QString()));
        QVERIFY(owner.startThread());
        QTRY_VERIFY(owner.m_Waiting.load());
        owner.exitThread(0, 10000, false);
        QVERIFY(owner.wait(10000));
        QVERIFY(!owner.m_Taken);
        QCOMPARE(owner.m_Records, 0);
    }
};

QTEST_GUILESS_MAIN(tst_CScanDiskListing)
#include "tst_CScanDiskListing.moc"
