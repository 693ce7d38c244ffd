#include <QtTest>

#include "CTwoClientFixture.h"

namespace
{
// From the save in A's folder to the file in B's: archiver delay, packing,
// upload, B's next poll, download and the synchronizer.
constexpr int kPropagationMs = 120000;
} // namespace

// One space kept equal by two real clients through a real WebDAV server:
// what A does to a file shows in B's folder. Steps build on each other.
class tst_TwoClientSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTwoClientFixture> m_Fixture;

    bool write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    QByteArray failure(const QString& what, const QString& relative)
    {
        return (what + QStringLiteral("\n") + m_Fixture->chainReport(relative) + m_Fixture->a().tail(8)
                + QLatin1Char('\n') + m_Fixture->b().tail(8) + QStringLiteral("\n(outputs in %1)").arg(m_Fixture->outputFolder()))
            .toUtf8();
    }

    bool arrivesOnB(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_Fixture->b().spaceRoot() + relative;
        return CTwoClientFixture::waitFor(
            [&] {
                bool exists = false;
                return CTwoClientFixture::readFile(path, &exists) == bytes && exists;
            },
            kPropagationMs);
    }


    // The moved entry shows under its new path with its content, and nothing
    // is left under the old one (a copy would keep both).
    bool movesOnB(const QString& from, const QString& to, const QByteArray& bytes)
    {
        const QString oldPath = m_Fixture->b().spaceRoot() + from;
        const QString newPath = m_Fixture->b().spaceRoot() + to;
        return CTwoClientFixture::waitFor(
            [&] {
                bool exists = false;
                return CTwoClientFixture::readFile(newPath, &exists) == bytes && exists && !QFileInfo::exists(oldPath);
            },
            kPropagationMs);
    }

    QByteArray moveFailure(const QString& from, const QString& to)
    {
        return failure(QStringLiteral("%1 -> %2 did not reach B (old path on B: %3)")
                           .arg(from, to,
                                QFileInfo::exists(m_Fixture->b().spaceRoot() + from) ? QStringLiteral("still there")
                                                                                      : QStringLiteral("gone")),
                       to);
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("KL_E2E_TESTS"))
            QSKIP("two real clients through WebDAV: set KL_E2E_TESTS=1 to run (see README)");
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        m_Fixture = std::make_unique<CTwoClientFixture>();
        QVERIFY2(m_Fixture->setUp(), qPrintable(m_Fixture->lastError()));
        QVERIFY(QFileInfo(m_Fixture->a().spaceRoot()).isDir());
        QVERIFY(QFileInfo(m_Fixture->b().spaceRoot()).isDir());
        QVERIFY2(m_Fixture->server().exists(QStringLiteral("spaces/Shared/log")), "no space folders on the depot");
    }

    void aNewFileOfAAppearsOnB()
    {
        const QByteArray bytes("the first line of a shared note\n");
        QVERIFY(write(m_Fixture->a().spaceRoot() + QStringLiteral("note.txt"), bytes));
        QVERIFY2(arrivesOnB(QStringLiteral("note.txt"), bytes),
                 failure(QStringLiteral("note.txt did not reach B"), QStringLiteral("note.txt")).constData());
    }

    void anEditOfAReachesB()
    {
        const QByteArray bytes("the first line of a shared note\nand a second one, written later\n");
        QVERIFY(write(m_Fixture->a().spaceRoot() + QStringLiteral("note.txt"), bytes));
        QVERIFY2(arrivesOnB(QStringLiteral("note.txt"), bytes),
                 failure(QStringLiteral("the edit of note.txt did not reach B"), QStringLiteral("note.txt")).constData());
    }

    void aDeletionOfAReachesB()
    {
        QVERIFY2(QFileInfo::exists(m_Fixture->b().spaceRoot() + QStringLiteral("note.txt")),
                 "nothing to delete: note.txt never reached B");
        QVERIFY(QFile::remove(m_Fixture->a().spaceRoot() + QStringLiteral("note.txt")));
        const QString onB = m_Fixture->b().spaceRoot() + QStringLiteral("note.txt");
        QVERIFY2(CTwoClientFixture::waitFor([&] { return !QFileInfo::exists(onB); }, kPropagationMs),
                 failure(QStringLiteral("the deletion of note.txt did not reach B"), QStringLiteral("note.txt")).constData());
    }

    void aFolderWithAFileOfAAppearsOnB()
    {
        const QByteArray bytes("a plan in a folder\n");
        QVERIFY(write(m_Fixture->a().spaceRoot() + QStringLiteral("docs/plan.txt"), bytes));
        QVERIFY2(arrivesOnB(QStringLiteral("docs/plan.txt"), bytes),
                 failure(QStringLiteral("docs/plan.txt did not reach B"), QStringLiteral("plan.txt")).constData());
    }

    // Renames and moves travel as such: B moves what it has, and the content
    // that arrives under the new name is the one A kept.
    void aRenameOfAFileReachesB()
    {
        const QByteArray bytes("a plan in a folder\n");
        const QString root = m_Fixture->a().spaceRoot();
        QVERIFY2(QFileInfo::exists(m_Fixture->b().spaceRoot() + QStringLiteral("docs/plan.txt")),
                 "nothing to rename: docs/plan.txt never reached B");
        QVERIFY(QFile::rename(root + QStringLiteral("docs/plan.txt"), root + QStringLiteral("docs/plan-final.txt")));
        QVERIFY2(movesOnB(QStringLiteral("docs/plan.txt"), QStringLiteral("docs/plan-final.txt"), bytes),
                 moveFailure(QStringLiteral("docs/plan.txt"), QStringLiteral("docs/plan-final.txt")).constData());
    }

    void aRenameOfAFolderWithContentReachesB()
    {
        const QByteArray bytes("a plan in a folder\n");
        const QString root = m_Fixture->a().spaceRoot();
        QVERIFY(QDir(root).rename(QStringLiteral("docs"), QStringLiteral("papers")));
        QVERIFY2(movesOnB(QStringLiteral("docs/plan-final.txt"), QStringLiteral("papers/plan-final.txt"), bytes),
                 moveFailure(QStringLiteral("docs/plan-final.txt"), QStringLiteral("papers/plan-final.txt")).constData());
        QVERIFY2(!QFileInfo::exists(m_Fixture->b().spaceRoot() + QStringLiteral("docs")), "B kept the folder's old name");
    }

    void aMoveOfAFileIntoAnotherFolderReachesB()
    {
        const QByteArray bytes("a plan in a folder\n");
        const QString root = m_Fixture->a().spaceRoot();
        QVERIFY(QFile::rename(root + QStringLiteral("papers/plan-final.txt"), root + QStringLiteral("plan-final.txt")));
        QVERIFY2(movesOnB(QStringLiteral("papers/plan-final.txt"), QStringLiteral("plan-final.txt"), bytes),
                 moveFailure(QStringLiteral("papers/plan-final.txt"), QStringLiteral("plan-final.txt")).constData());
    }

    void cleanupTestCase()
    {
        if (m_Fixture)
            QVERIFY2(m_Fixture->tearDown(), "a client did not end on shutdown");
        m_Fixture.reset();
    }
};

QTEST_GUILESS_MAIN(tst_TwoClientSync)
#include "tst_TwoClientSync.moc"
