// How long a change takes from one real client to the other through a real
// WebDAV server, split where the depot holds it: from the save in A's folder
// to the message and its blobs stored on the depot, and from B's log read
// that sees the message to the files complete in B's folder (between the two
// lies B's poll schedule, shown apart). Beside, the same files copied to the
// same server with curl PUTs over one kept-alive connection. Prints figures;
// asserts only that B ends equal to A.
#include <QtTest>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include "CBenchSize.h"
#include "CE2EFiles.h"
#include "CTwoClientTestCase.h"

namespace
{
constexpr int kWaitMs = 420000;

struct TTimes
{
    qint64 m_ToDepot = 0;
    qint64 m_UntilRead = 0;
    qint64 m_ReadToComplete = 0;
};
} // namespace

class bench_TwoClientSync : public CTwoClientTestCase
{
    Q_OBJECT

private:
    QStringList m_Lines;

    QString depotSpace() const
    {
        return m_Fixture->server().documentRoot() + QStringLiteral("/spaces/") + QLatin1String(CTwoClientFixture::kSpaceName);
    }

    // The messages in the depot's log; part files still on their way are not yet messages.
    int depotMessages() const
    {
        static const QRegularExpression message(QStringLiteral("^\\d+M$"));
        int count = 0;
        QDirIterator it(depotSpace() + QStringLiteral("/log"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (message.match(it.fileName()).hasMatch())
                ++count;
        }
        return count;
    }

    // Runs the writes in A's folder and times the two halves of the way to B.
    void measure(const QString& label, const std::function<bool()>& writes, const QString& probe, int files)
    {
        CE2EClient& a = m_Fixture->a();
        CE2EClient& b = m_Fixture->b();
        const int messagesBefore = depotMessages();
        const QString positionBefore = b.query(QStringLiteral("LogPosition FROM tbl_space"));
        const int versionsBefore = a.query(QStringLiteral("COUNT(*) FROM tbl_version")).toInt();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(writes());
        TTimes times;
        QVERIFY2(CTwoClientFixture::waitFor(
                     [&] {
                         // Every file recorded, every event sent, every blob stored.
                         return a.query(QStringLiteral("COUNT(*) FROM tbl_version")).toInt() >= versionsBefore + files
                                && depotMessages() > messagesBefore && a.query(QStringLiteral("COUNT(*) FROM tbl_eventout")) == QLatin1String("0")
                                && a.query(QStringLiteral("COUNT(*) FROM tbl_transferout")) == QLatin1String("0");
                     },
                     kWaitMs),
                 qPrintable(m_Fixture->failureReport(label + QStringLiteral(": A did not store it on the depot"), probe, a, b)));
        times.m_ToDepot = clock.elapsed();
        QVERIFY2(CTwoClientFixture::waitFor([&] { return b.query(QStringLiteral("LogPosition FROM tbl_space")) != positionBefore; },
                                            kWaitMs),
                 qPrintable(m_Fixture->failureReport(label + QStringLiteral(": B did not read the log"), probe, a, b)));
        const qint64 read = clock.elapsed();
        times.m_UntilRead = read - times.m_ToDepot;
        const QString failure = m_Fixture->waitForEqualTrees(a, b, probe, kWaitMs);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        times.m_ReadToComplete = clock.elapsed() - read;
        m_Lines << QStringLiteral("%1: save to depot %2 s | waiting for B's log read %3 s | B's read to files complete %4 s")
                       .arg(label, -16)
                       .arg(times.m_ToDepot / 1000.0, 0, 'f', 1)
                       .arg(times.m_UntilRead / 1000.0, 0, 'f', 1)
                       .arg(times.m_ReadToComplete / 1000.0, 0, 'f', 1);
        qInfo("%s", qPrintable(m_Lines.last()));
    }

    bool runCurl(const QString& config, const QStringList& options)
    {
        QFile file(m_Fixture->outputFolder() + QStringLiteral("curl.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0)
            return false;
        file.close();
        QProcess curl;
        curl.setProcessChannelMode(QProcess::MergedChannels);
        curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-f"),
                                                       QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-u"),
                                                       QStringLiteral("%1:%2").arg(CApacheDavServer::kUser, CApacheDavServer::kPassword)}
                                               + options + QStringList{QStringLiteral("-K"), file.fileName()});
        const bool ok = curl.waitForFinished(600000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
        if (!ok)
            qWarning("curl: %s", curl.readAll().constData());
        return ok;
    }

    // The same files as A holds them, to the same server with one curl over
    // one kept-alive connection: the folders made, then every file PUT.
    void curlCopy(const QString& label, const QString& relative)
    {
        const QString source = m_Fixture->a().spaceRoot() + relative;
        QStringList folders;
        QStringList files;
        if (QFileInfo(source).isDir()) {
            folders << QString();
            QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                (it.fileInfo().isDir() ? folders : files) << path.mid(source.size());
            }
        } else {
            files << QString();
        }
        folders.sort();
        const QString base = QStringLiteral("curl-copy/") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(m_Fixture->server().makeFolder(base));
        const auto url = [&](const QString& path) {
            return m_Fixture->server().httpUrl(base + QStringLiteral("/c") + path, false, false).toString();
        };
        QStringList makeFolders;
        for (const QString& folder : qAsConst(folders))
            makeFolders << QStringLiteral("url = \"%1/\"\n").arg(url(folder));
        QStringList puts;
        for (const QString& file : qAsConst(files))
            puts << QStringLiteral("upload-file = \"%1\"\nurl = \"%2\"\n").arg(source + file, url(file));
        QElapsedTimer clock;
        clock.start();
        // Options are not carried across operations of one run, so the
        // folders are made by one run and the files sent by another; each
        // keeps its one connection.
        if (!makeFolders.isEmpty())
            QVERIFY(runCurl(makeFolders.join(QString()), {QStringLiteral("-X"), QStringLiteral("MKCOL")}));
        QVERIFY(runCurl(puts.join(QString()), {}));
        const qint64 elapsed = clock.elapsed();
        const auto bytesUnder = [](const QString& folder) {
            qint64 bytes = 0;
            QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                bytes += it.fileInfo().size();
            }
            return bytes;
        };
        const QString copy = m_Fixture->server().documentRoot() + QLatin1Char('/') + base;
        const qint64 sent = QFileInfo(source).isDir() ? bytesUnder(source) : QFileInfo(source).size();
        QCOMPARE(bytesUnder(copy), sent);
        QDir(copy).removeRecursively();
        m_Lines << QStringLiteral("%1: curl, %2 folders, then %3 files, over one kept-alive connection each: %4 s")
                       .arg(label, -16)
                       .arg(folders.size())
                       .arg(files.size())
                       .arg(elapsed / 1000.0, 0, 'f', 2);
        qInfo("%s", qPrintable(m_Lines.last()));
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            QSKIP("curl is not installed");
        startClients();
    }

    void oneSmallFile()
    {
        const QString name = QStringLiteral("small.bin");
        measure(QStringLiteral("one 100 KB file"),
                [&] { return CE2EFiles::write(m_Fixture->a().spaceRoot() + name, CE2EFiles::contentOf(7, 100 * 1000)); }, name, 1);
        curlCopy(QStringLiteral("one 100 KB file"), name);
    }

    void oneLargeFile()
    {
        const QString name = QStringLiteral("large.bin");
        const int megabytes = int(CBenchSize::pick(100, 5));
        const QString label = QStringLiteral("one %1 MB file").arg(megabytes);
        measure(label,
                [&] { return CE2EFiles::write(m_Fixture->a().spaceRoot() + name, CE2EFiles::contentOf(8, megabytes * 1000 * 1000)); },
                name, 1);
        curlCopy(label, name);
    }

    void aTreeOf100Files()
    {
        const QString tree = QStringLiteral("tree");
        measure(QStringLiteral("100-file tree"), [&] { return CE2EFiles::makeTree(m_Fixture->a().spaceRoot(), tree, 9); },
                CE2EFiles::fileName(tree, 0, 1), CE2EFiles::kFolders * CE2EFiles::kFilesPerFolder);
        curlCopy(QStringLiteral("100-file tree"), tree);
    }

    void cleanupTestCase()
    {
        if (!m_Lines.isEmpty())
            qInfo("\n%s", qPrintable(m_Lines.join(QLatin1Char('\n'))));
        endClients();
    }
};

QTEST_GUILESS_MAIN(bench_TwoClientSync)
#include "bench_TwoClientSync.moc"
