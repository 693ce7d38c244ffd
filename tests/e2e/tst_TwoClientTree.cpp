#include <QtTest>

#include "CTreeComparison.h"
#include "CTwoClientFixture.h"

namespace
{
// A tree of 100 files takes several log reads of the other client (a minute
// apart) and the transfer of about 60 MB each way.
constexpr int kTreeMs = 900000;
constexpr int kFolders = 10;
constexpr int kFilesPerFolder = 10;

// Each client's tree lies in a folder of its own name.
QString folderName(const QString& tree, int folder)
{
    return QStringLiteral("%1/folder%2").arg(tree).arg(folder);
}

QString fileName(const QString& tree, int folder, int file)
{
    return QStringLiteral("%1/file%2-%3.bin").arg(folderName(tree, folder)).arg(folder).arg(file);
}

// From 0 B to 20 MB: most files small, one per folder of a few hundred KB,
// three of 20 MB, so that small and large transfers both take part.
qint64 sizeOf(int folder, int file)
{
    if (folder == 0 && file == 0)
        return 0;
    if (file == 9 && folder % 4 == 1)
        return 20 * 1024 * 1024;
    if (file == 8)
        return 300 * 1024 + folder;
    return (folder * 10 + file) * 97;
}

QByteArray contentOf(quint32 seed, qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; i += 4) {
        const quint32 value = generator.generate();
        memcpy(bytes.data() + i, &value, size_t(qMin<qint64>(4, size - i)));
    }
    return bytes;
}
} // namespace

// One tree of 100 files in 10 folders made in one client's folder, then
// edited, renamed, moved and partly deleted there; the other client's folder
// ends equal to it and its database holds every version the first made.
// Then the same from the second client to the first.
class tst_TwoClientTree : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CTwoClientFixture> m_Fixture;

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    static bool move(const QString& from, const QString& to)
    {
        QDir().mkpath(QFileInfo(to).absolutePath());
        return QDir().rename(from, to);
    }

    // Waits until both folders hold the same tree; the readable difference
    // and where the changes stand otherwise.
    QString waitForEqualTrees(CE2EClient& from, CE2EClient& to, const QString& probe)
    {
        QString difference;
        const bool equal = CTwoClientFixture::waitFor(
            [&] {
                difference = CTreeComparison::diff(CTreeComparison::snapshot(from.spaceRoot()),
                                                   CTreeComparison::snapshot(to.spaceRoot()), from.name(), to.name());
                return difference.isEmpty();
            },
            kTreeMs);
        if (equal)
            return QString();
        return QStringLiteral("%1's folder did not become equal to %2's:\n%3\n%4%5\n%6\n(outputs in %7)")
            .arg(to.name(), from.name(), difference.left(4000), m_Fixture->chainReport(probe, from, to),
                 from.tail(8), to.tail(8), m_Fixture->outputFolder());
    }

    // Every version the one client made is in the other's database.
    QString missingVersions(CE2EClient& from, CE2EClient& to)
    {
        // Device ids are upper-case hex digits, nothing to quote.
        const QString sql = QStringLiteral("GROUP_CONCAT(HEX(GlobalID) ORDER BY GlobalID SEPARATOR ' ') FROM tbl_version "
                                           "WHERE CreatorID = '%1'")
                                .arg(QString::fromLatin1(from.deviceID()));
        QStringList missing;
        const QStringList made = from.query(sql).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (made.isEmpty())
            return from.name() + QStringLiteral(" made no version: ") + from.lastError();
        const QStringList held =
            to.query(QStringLiteral("GROUP_CONCAT(HEX(GlobalID) SEPARATOR ' ') FROM tbl_version")).split(QLatin1Char(' '));
        for (const QString& version : made) {
            if (!held.contains(version))
                missing << version;
        }
        if (missing.isEmpty())
            return QString();
        return QStringLiteral("%1 of %2 versions of %3 missing on %4: %5")
            .arg(missing.size())
            .arg(made.size())
            .arg(from.name(), to.name(), missing.join(QLatin1Char(' ')).left(2000));
    }

    static bool makeTree(const QString& root, const QString& tree, quint32 seed)
    {
        for (int folder = 0; folder < kFolders; ++folder) {
            for (int file = 0; file < kFilesPerFolder; ++file) {
                if (!write(root + fileName(tree, folder, file),
                           contentOf(seed + quint32(folder * 100 + file), sizeOf(folder, file))))
                    return false;
            }
        }
        return true;
    }

    // Edits 10 files (two in each of folders 0-4), renames 5 in place (file 4
    // of folders 0-4), moves 5 into another folder (file 5 of folders 4-8
    // into folders 0-4), deletes 5 files (file 6 of folders 4-8) and folder 9
    // with its content.
    static bool changeTree(const QString& root, const QString& tree, quint32 seed)
    {
        bool ok = true;
        for (int folder = 0; folder < 5; ++folder) {
            for (int file : {0, 1})
                ok = ok && write(root + fileName(tree, folder, file), contentOf(seed + quint32(folder * 10 + file), 1000 + folder));
        }
        for (int folder = 0; folder < 5; ++folder) {
            const QString from = root + fileName(tree, folder, 4);
            ok = ok && move(from, from + QStringLiteral(".renamed"));
        }
        for (int folder = 4; folder < 9; ++folder)
            ok = ok && move(root + fileName(tree, folder, 5), root + folderName(tree, folder - 4) + QStringLiteral("/moved%1.bin").arg(folder));
        for (int folder = 4; folder < 9; ++folder)
            ok = ok && QFile::remove(root + fileName(tree, folder, 6));
        ok = ok && QDir(root + folderName(tree, 9)).removeRecursively();
        return ok;
    }

    void treeTravels(CE2EClient& from, CE2EClient& to, quint32 seed)
    {
        const QString tree = QStringLiteral("made-on-") + from.name();
        QVERIFY(makeTree(from.spaceRoot(), tree, seed));
        QString failure = waitForEqualTrees(from, to, fileName(tree, 0, 1));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(changeTree(from.spaceRoot(), tree, seed + 5000));
        failure = waitForEqualTrees(from, to, fileName(tree, 0, 4) + QStringLiteral(".renamed"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString missing = missingVersions(from, to);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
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
    }

    void aTreeMadeAndChangedOnAReachesB() { treeTravels(m_Fixture->a(), m_Fixture->b(), 1); }

    void aTreeMadeAndChangedOnBReachesA() { treeTravels(m_Fixture->b(), m_Fixture->a(), 100000); }

    void cleanupTestCase()
    {
        if (m_Fixture)
            QVERIFY2(m_Fixture->tearDown(), "a client did not end on shutdown");
        m_Fixture.reset();
    }
};

QTEST_GUILESS_MAIN(tst_TwoClientTree)
#include "tst_TwoClientTree.moc"
