#include <QtTest>

#include "CE2EFiles.h"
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

    QByteArray failure(const QString& what, const QString& relative)
    {
        return (what + QStringLiteral("\n") + m_Fixture->chainReport(relative) + m_Fixture->a().tail(8)
                + QLatin1Char('\n') + m_Fixture->b().tail(8) + QStringLiteral("\n(outputs in %1)").arg(m_Fixture->outputFolder()))
            .toUtf8();
    }

    bool arrivesOnB(const QString& relative, const QByteArray& bytes) { return arrives(m_Fixture->b(), relative, bytes); }

    bool arrives(CE2EClient& at, const QString& relative, const QByteArray& bytes)
    {
        const QString path = at.spaceRoot() + relative;
        return CTwoClientFixture::waitFor(
            [&] {
                bool exists = false;
                return CTwoClientFixture::readFile(path, &exists) == bytes && exists;
            },
            kPropagationMs);
    }

private slots:
    void initTestCase()
    {
        const QString why = CTwoClientFixture::whyNotRun();
        if (!why.isEmpty())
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
        QVERIFY(CE2EFiles::write(m_Fixture->a().spaceRoot() + QStringLiteral("note.txt"), bytes));
        QVERIFY2(arrivesOnB(QStringLiteral("note.txt"), bytes),
                 failure(QStringLiteral("note.txt did not reach B"), QStringLiteral("note.txt")).constData());
    }

    void anEditOfAReachesB()
    {
        const QByteArray bytes("the first line of a shared note\nand a second one, written later\n");
        QVERIFY(CE2EFiles::write(m_Fixture->a().spaceRoot() + QStringLiteral("note.txt"), bytes));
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
        QVERIFY(CE2EFiles::write(m_Fixture->a().spaceRoot() + QStringLiteral("docs/plan.txt"), bytes));
        QVERIFY2(arrivesOnB(QStringLiteral("docs/plan.txt"), bytes),
                 failure(QStringLiteral("docs/plan.txt did not reach B"), QStringLiteral("plan.txt")).constData());
    }

    void aNewFileOfBAppearsOnA()
    {
        const QByteArray bytes("written on the second device\n");
        QVERIFY(CE2EFiles::write(m_Fixture->b().spaceRoot() + QStringLiteral("fromB.txt"), bytes));
        QVERIFY2(arrives(m_Fixture->a(), QStringLiteral("fromB.txt"), bytes),
                 (QStringLiteral("fromB.txt did not reach A\n")
                  + m_Fixture->chainReport(QStringLiteral("fromB.txt"), m_Fixture->b(), m_Fixture->a()))
                     .toUtf8()
                     .constData());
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
