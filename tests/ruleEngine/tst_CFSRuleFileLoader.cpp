#include <QtTest>

#include "CMessageCapture.h"
#include "clipsInterface/CClipsEnvironment.h"
#include "ruleEngine/CFSRuleFileLoader.h"

namespace
{
// A notification class of the rule files: loaded rules accept its instances.
const QByteArray kInstance = "(of Create (_spaceID 1)(_dir FALSE)(_index 1)(_fsIDh 0)(_fsIDl 5)(_path \"/\")(_name \"a\"))";

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Where the rules come from: the text files, or the encoded image of them.
class tst_CFSRuleFileLoader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Program;
    QTemporaryDir m_Data;
    CFSRuleFileLoader::TRuleFiles m_Files;

    void copyRuleFiles()
    {
        const QString source = QString::fromLocal8Bit(qgetenv("KL_SOURCE_DIR")) + QStringLiteral("/src/ruleEngine/engine/");
        QFile::remove(m_Files.constructsFile);
        QFile::remove(m_Files.rulesFile);
        QVERIFY(QFile::copy(source + QStringLiteral("constructs.clp"), m_Files.constructsFile));
        QVERIFY(QFile::copy(source + QStringLiteral("rules.clp"), m_Files.rulesFile));
    }

    // Whether an environment loaded this way runs the rules.
    static bool rulesWork(CClipsEnvironment& environment)
    {
        environment.reset();
        if (!environment.makeInstance(kInstance))
            return false;
        environment.run(-1);
        return true;
    }

private slots:
    void init()
    {
        QDir(m_Program.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_Program.path() + QStringLiteral("/engine")));
        m_Files.enginePath = m_Program.path() + QStringLiteral("/engine/");
        m_Files.constructsFile = m_Files.enginePath + QStringLiteral("constructs.clp");
        m_Files.rulesFile = m_Files.enginePath + QStringLiteral("rules.clp");
        m_Files.encodedImage = m_Files.enginePath + QStringLiteral("data.b64c");
        m_Files.binaryImage = m_Data.filePath(QStringLiteral("data.bin"));
        QFile::remove(m_Files.binaryImage);
    }

    void textFilesWriteTheImage()
    {
        copyRuleFiles();
        CClipsEnvironment environment;
        QVERIFY(CFSRuleFileLoader::load(environment, m_Files));
        QVERIFY(rulesWork(environment));
        QVERIFY(QFileInfo::exists(m_Files.encodedImage));
        QVERIFY(!QFileInfo::exists(m_Files.binaryImage));

        // The image alone gives the same rules.
        QFile::remove(m_Files.constructsFile);
        CMessageCapture capture;
        CClipsEnvironment fromImage;
        QVERIFY(CFSRuleFileLoader::load(fromImage, m_Files));
        QVERIFY(rulesWork(fromImage));
        QVERIFY(!QFileInfo::exists(m_Files.binaryImage));
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
    }

    void existingImageIsKept()
    {
        copyRuleFiles();
        {
            QFile image(m_Files.encodedImage);
            QVERIFY(image.open(QIODevice::WriteOnly));
            image.write("earlier image");
        }
        CClipsEnvironment environment;
        QVERIFY(CFSRuleFileLoader::load(environment, m_Files));
        QVERIFY(rulesWork(environment));
        QCOMPARE(contentOf(m_Files.encodedImage), QByteArray("earlier image"));
    }

    void staleBinaryImageIsReplaced()
    {
        copyRuleFiles();
        {
            CClipsEnvironment writer;
            QVERIFY(CFSRuleFileLoader::load(writer, m_Files));
        }
        QFile::remove(m_Files.rulesFile);
        {
            QFile stale(m_Files.binaryImage);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale");
        }
        CClipsEnvironment environment;
        QVERIFY(CFSRuleFileLoader::load(environment, m_Files));
        QVERIFY(rulesWork(environment));
        QVERIFY(!QFileInfo::exists(m_Files.binaryImage));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no rules at all") << "none" << "no data file:";
        QTest::newRow("no engine folder") << "folder" << "rule engine config path";
        QTest::newRow("broken constructs") << "constructs" << "failed to load constructs data file:";
        QTest::newRow("broken rules") << "rules" << "failed to load rules data file:";
        QTest::newRow("broken image") << "image" << "failed to load binary data file:";
    }

    void failures()
    {
        QFETCH(QString, change);
        QFETCH(QString, logged);
        if (change == QLatin1String("constructs") || change == QLatin1String("rules")) {
            copyRuleFiles();
            QFile broken(change == QLatin1String("constructs") ? m_Files.constructsFile : m_Files.rulesFile);
            QVERIFY(broken.open(QIODevice::Append));
            broken.write("\n(defrule unfinished\n");
        } else if (change == QLatin1String("folder")) {
            QVERIFY(QDir(m_Files.enginePath).removeRecursively());
        } else if (change == QLatin1String("image")) {
            QFile image(m_Files.encodedImage);
            QVERIFY(image.open(QIODevice::WriteOnly));
            image.write(qCompress(QByteArray("not an image").toBase64(), 1));
        }
        CMessageCapture capture;
        CClipsEnvironment environment;
        QVERIFY(!CFSRuleFileLoader::load(environment, m_Files));
        QVERIFY2(capture.contains(logged), qPrintable(capture.messages().join('\n')));
        QVERIFY(!QFileInfo::exists(m_Files.binaryImage));
    }

    void folderWithoutTrailingSlash()
    {
        copyRuleFiles();
        m_Files.enginePath.chop(1);
        CClipsEnvironment environment;
        QVERIFY(CFSRuleFileLoader::load(environment, m_Files));
    }

    void failedImageWriteLeavesNoImage()
    {
        copyRuleFiles();
        // The image's folder cannot hold it: the rules still load from the text.
        m_Files.encodedImage = m_Files.enginePath + QStringLiteral("missing/data.b64c");
        CMessageCapture capture;
        CClipsEnvironment environment;
        QVERIFY(CFSRuleFileLoader::load(environment, m_Files));
        QVERIFY(rulesWork(environment));
        QVERIFY(capture.contains(QStringLiteral("failed to write encoded data file:")));
        QVERIFY(!QFileInfo::exists(m_Files.encodedImage));
        QVERIFY(!QFileInfo::exists(m_Files.binaryImage));
    }
};

QTEST_GUILESS_MAIN(tst_CFSRuleFileLoader)
#include "tst_CFSRuleFileLoader.moc"
