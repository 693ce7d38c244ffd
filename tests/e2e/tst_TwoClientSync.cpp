#include <QtTest>
#include <cstdio>

#include "CE2EFiles.h"
#include "CTwoClientTestCase.h"

namespace
{
// From the save in A's folder to the file in B's: archiver delay, packing,
// upload, B's next poll, download and the synchronizer.
constexpr int kPropagationMs = 120000;
} // namespace

// One space kept equal by two real clients through a real WebDAV server:
// what A does to a file shows in B's folder. Steps build on each other.
class tst_TwoClientSync : public CTwoClientTestCase
{
    Q_OBJECT

private:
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

    // B's folder equal to A's in one tree comparison; empty, or the
    // difference line by line with where the probe's change stands.
    QString treesDiffer(const QString& what, const QString& probe)
    {
        const QString failed = m_Fixture->waitForEqualTrees(m_Fixture->a(), m_Fixture->b(), probe, kPropagationMs);
        return failed.isEmpty() ? QString() : what + QLatin1Char('\n') + failed;
    }

private slots:
    void initTestCase()
    {
        if (!startClients())
            return;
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

    // What a user does in a minute: several renames and moves at once, at the
    // root and deeper, one of a file made a moment before, and a folder with
    // content moved under another one. Needs nothing of the steps above.
    void renamesAndMovesMadeTogetherReachB()
    {
        const QString root = m_Fixture->a().spaceRoot();
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("lot/one.txt"), "one\n"},
            {QStringLiteral("lot/two.txt"), "two\n"},
            {QStringLiteral("lot/three.txt"), "three\n"},
            {QStringLiteral("lot/inner/four.txt"), "four\n"},
            {QStringLiteral("shelf/keep.txt"), "kept where it is\n"},
            {QStringLiteral("five.txt"), "five at the root\n"},
            {QStringLiteral("Case.txt"), "only its case changes\n"},
            {QStringLiteral("box/content.txt"), "in a folder moved and renamed\n"},
            {QStringLiteral("edited.txt"), "renamed, then edited\n"},
        };
        for (const auto& file : files)
            QVERIFY(CE2EFiles::write(root + file.first, file.second));
        {
            const QString failed = treesDiffer(QStringLiteral("the new files did not reach B"), QStringLiteral("four.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }

        QVERIFY(QFile::rename(root + QStringLiteral("five.txt"), root + QStringLiteral("five-renamed.txt")));
        QVERIFY(QFile::rename(root + QStringLiteral("lot/one.txt"), root + QStringLiteral("lot/one-renamed.txt")));
        QVERIFY(QFile::rename(root + QStringLiteral("lot/two.txt"), root + QStringLiteral("shelf/two.txt")));
        QVERIFY(QFile::rename(root + QStringLiteral("lot/three.txt"), root + QStringLiteral("shelf/drei.txt")));
        QVERIFY(QDir(root).rename(QStringLiteral("lot/inner"), QStringLiteral("shelf/inner")));
        QVERIFY(QFile::rename(root + QStringLiteral("Case.txt"), root + QStringLiteral("case.txt")));
        QVERIFY(QDir(root).rename(QStringLiteral("box"), QStringLiteral("shelf/crate")));
        QVERIFY(QFile::rename(root + QStringLiteral("edited.txt"), root + QStringLiteral("lot/Übersicht März.txt")));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("lot/Übersicht März.txt"), "renamed, then edited\nand edited\n"));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("lot/fresh.txt"), "made and renamed at once\n"));
        QVERIFY(QFile::rename(root + QStringLiteral("lot/fresh.txt"), root + QStringLiteral("lot/fresh-renamed.txt")));
        {
            const QString failed = treesDiffer(QStringLiteral("the renames and moves did not reach B"), QStringLiteral("drei.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
    }

    // Renamed and moved after A recorded them, before B has them: B gets the
    // creation and the relocation together, the blob still to download.
    void renamesOfFilesNotYetOnBReachB()
    {
        const QString root = m_Fixture->a().spaceRoot();
        QByteArray big(2 * 1024 * 1024, Qt::Uninitialized);
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 3);
        QVERIFY(CE2EFiles::write(root + QStringLiteral("early/big.bin"), big));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("loose.txt"), "soon in a new folder\n"));
        const auto recordedOnA = [&](const QString& name) {
            return CTwoClientFixture::waitFor(
                [&] {
                    return m_Fixture->a().query(QStringLiteral("COUNT(*) FROM tbl_file WHERE Name = '%1'").arg(name)) ==
                           QLatin1String("1");
                },
                kPropagationMs);
        };
        QVERIFY2(recordedOnA(QStringLiteral("big.bin")), "A did not record early/big.bin");
        QVERIFY2(recordedOnA(QStringLiteral("loose.txt")), "A did not record loose.txt");
        QVERIFY(QFile::rename(root + QStringLiteral("early/big.bin"), root + QStringLiteral("early/big-renamed.bin")));
        QVERIFY(QDir(root).mkdir(QStringLiteral("later")));
        QVERIFY(QFile::rename(root + QStringLiteral("loose.txt"), root + QStringLiteral("later/loose.txt")));
        {
            const QString failed = treesDiffer(QStringLiteral("the relocations did not reach B"), QStringLiteral("big-renamed.bin"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
    }

    // A rename onto a name already taken: an editor's save through a temporary
    // file replaces the file it saves, and a name freed by a deletion is
    // used again.
    void renamesOntoTakenNamesReachB()
    {
        const QString root = m_Fixture->a().spaceRoot();
        QVERIFY(CE2EFiles::write(root + QStringLiteral("saved.txt"), "the first draft\n"));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("reused.txt"), "deleted soon\n"));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("other.txt"), "takes the freed name\n"));
        {
            const QString failed = treesDiffer(QStringLiteral("the new files did not reach B"), QStringLiteral("saved.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        QVERIFY(QFile::remove(root + QStringLiteral("reused.txt")));
        {
            const QString failed = treesDiffer(QStringLiteral("the deletion did not reach B"), QStringLiteral("reused.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }

        QVERIFY(CE2EFiles::write(root + QStringLiteral(".saved.txt.swp"), "the second draft, saved whole\n"));
        QVERIFY(::rename(QFile::encodeName(root + QStringLiteral(".saved.txt.swp")).constData(),
                         QFile::encodeName(root + QStringLiteral("saved.txt")).constData()) == 0);
        QVERIFY(QFile::rename(root + QStringLiteral("other.txt"), root + QStringLiteral("reused.txt")));
        {
            const QString failed = treesDiffer(QStringLiteral("the renames onto taken names did not reach B"), QStringLiteral("saved.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
    }

    // Two files of one size swapped through a temporary name, as editors
    // and scripts do: on both members both names stay live rows, each with
    // the other's content. Needs nothing of the steps above.
    void swappedFilesKeepEachOthersContentOnBoth()
    {
        const QString root = m_Fixture->a().spaceRoot();
        const QByteArray first("the first file, of one size\n");
        const QByteArray second("the other file, of one size\n");
        QCOMPARE(first.size(), second.size());
        QVERIFY(CE2EFiles::write(root + QStringLiteral("swap/x.txt"), first));
        QVERIFY(CE2EFiles::write(root + QStringLiteral("swap/y.txt"), second));
        {
            const QString failed = treesDiffer(QStringLiteral("the files to swap did not reach B"), QStringLiteral("x.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        // As a script does it: three processes one after the other, so that
        // the renames reach the watcher apart. Twice, back and forth.
        for (int round = 1; round <= 2; ++round) {
            QProcess swap;
            swap.setWorkingDirectory(root + QStringLiteral("swap"));
            swap.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("mv x.txt t.txt; mv y.txt x.txt; mv t.txt y.txt")});
            QVERIFY(swap.waitForFinished(10000) && swap.exitCode() == 0);
            const QByteArray& atX = round == 1 ? second : first;
            const QByteArray& atY = round == 1 ? first : second;
            QVERIFY2(arrivesOnB(QStringLiteral("swap/x.txt"), atX) && arrivesOnB(QStringLiteral("swap/y.txt"), atY),
                     failure(QStringLiteral("swap %1 did not reach B").arg(round), QStringLiteral("x.txt")).constData());
            const QString failed =
                treesDiffer(QStringLiteral("the trees differ after swap %1").arg(round), QStringLiteral("y.txt"));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        const QString live = QStringLiteral("GROUP_CONCAT(Name ORDER BY Name) FROM tbl_file WHERE Path = '/swap/' AND "
                                            "TrashTime IS NULL");
        for (CE2EClient* client : {&m_Fixture->a(), &m_Fixture->b()})
            QVERIFY2(CTwoClientFixture::waitFor([&] { return client->query(live) == QLatin1String("x.txt,y.txt"); },
                                                kPropagationMs),
                     qPrintable(client->name() + QStringLiteral(" keeps the live rows ") + client->query(live)));
        // A's records name the content each name holds now.
        const auto md5 = [](const QByteArray& bytes) {
            return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
        };
        QCOMPARE(m_Fixture->a().query(QStringLiteral(
                     "GROUP_CONCAT(f.Name, ':', HEX(v.Fingerprint) ORDER BY f.Name) FROM tbl_file f JOIN tbl_version v ON "
                     "v.ID = f.CurrentVersionID WHERE f.Path = '/swap/' AND f.TrashTime IS NULL")),
                 QStringLiteral("x.txt:%1,y.txt:%2").arg(md5(first), md5(second)));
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
};

QTEST_GUILESS_MAIN(tst_TwoClientSync)
#include "tst_TwoClientSync.moc"
