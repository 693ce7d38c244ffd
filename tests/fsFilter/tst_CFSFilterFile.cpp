#include <QtTest>

#include <QCryptographicHash>

#include "CMessageCapture.h"
#include "fsFilter/CFSFilter.h"
#include "fsFilter/CFSFilterFile.h"

namespace
{
QStringList valuesOf(const CFSFilter::TSettings& settings)
{
    QStringList values;
    for (const CFSFilterSetting& setting : settings)
        values.append(QStringLiteral("%1=%2").arg(setting.m_Value).arg(setting.m_Type));
    return values;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray checksum(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

// A hand-written filter file as users write them.
const char* const kFixture = R"([options]
watcher=4
scanner=0
synchronizer=abc
ruleEngine=2
unknownModule=7

[files]
excludes\1\file=secret.txt
excludes\1\modules=3
excludes\1\type=5
excludes\2\file=
excludes\2\modules=1
excludes\2\type=5
excludes\3\file=nomodule
excludes\3\modules=0
excludes\3\type=5
excludes\4\file=notype
excludes\4\modules=1
excludes\4\type=0
excludes\5\file=negative
excludes\5\modules=1
excludes\5\type=-1
excludes\6\file=highbit
excludes\6\modules=128
excludes\6\type=5
excludes\7\file=SECRET.TXT
excludes\7\modules=1
excludes\7\type=6
excludes\size=7

[filePatterns]
excludes\1\filePattern=^x{1,3}$
excludes\1\modules=16
excludes\1\type=8
excludes\size=1

[unknownGroup]
excludes\1\file=ignored
excludes\1\modules=1
excludes\1\type=5
excludes\size=1
)";
} // namespace

// Filter files: they only add options and entries to the built-in ones, skip
// incomplete entries, and write one entry per text.
class tst_CFSFilterFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;
    QString path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }

private slots:
    void load()
    {
        QVERIFY(writeText(path("filter.ini"), kFixture));
        CFSFilterFile file(path("filter.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFilter> filter(file.getFilter());
        QVERIFY(filter);
        QCOMPARE(filter->getModuleOptions(CFSFilter::eWatcher), 291u | 4u);
        QCOMPARE(filter->getModuleOptions(CFSFilter::eScanner), 419u);
        QCOMPARE(filter->getModuleOptions(CFSFilter::eSynchronizer), 0u);
        QCOMPARE(filter->getModuleOptions(CFSFilter::eRuleEngine), 2u);
        QCOMPARE(valuesOf(filter->getFileExcludes(CFSFilter::eWatcher)).mid(6), QStringList{"secret.txt=5"});
        QCOMPARE(valuesOf(filter->getFileExcludes(CFSFilter::eScanner)).mid(6), QStringList{"secret.txt=5"});
        QVERIFY(filter->getFileExcludes(CFSFilter::eSynchronizer).isEmpty());
        QCOMPARE(valuesOf(filter->getFilePatternExcludes(CFSFilter::eRuleEngine)), QStringList{"^x{1,3}$=8"});
        for (quint32 module = 1; module <= 64; module <<= 1) {
            for (const CFSFilterSetting& entry : filter->getFileExcludes(module))
                QVERIFY(entry.m_Value != QLatin1String("ignored") && entry.m_Value != QLatin1String("highbit"));
        }

        // Loading the same file again changes nothing.
        QVERIFY(file.load());
        QScopedPointer<CFSFilter> again(file.getFilter());
        QCOMPARE(again->getAllFileExcludes(), filter->getAllFileExcludes());
        QCOMPARE(again->getAllModuleOptions(), filter->getAllModuleOptions());
    }

    void optionsOnly()
    {
        QVERIFY(writeText(path("options.ini"), "[options]\nsynchronizer=2\n"));
        CFSFilterFile file(path("options.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFilter> filter(file.getFilter());
        QCOMPARE(filter->getModuleOptions(CFSFilter::eSynchronizer), 2u);
        const CFSFilter builtIn;
        QCOMPARE(filter->getAllFileExcludes(), const_cast<CFSFilter&>(builtIn).getAllFileExcludes());
    }

    void failures()
    {
        CMessageCapture capture;
        CFSFilterFile unnamed;
        QVERIFY(!unnamed.load());
        QVERIFY(capture.contains(QStringLiteral("Error no filter file specified.")));
        QVERIFY(!unnamed.save(false));
        CFSFilterFile missing(path("missing.ini"));
        QVERIFY(!missing.load());
        QVERIFY(capture.contains(QStringLiteral("Error loading file system filter file: \"%1\" not found.")
                                     .arg(path("missing.ini"))));
    }

    // A file that cannot be parsed or read is refused with its reason, and
    // what the object held before stays in force.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open group header") << QByteArray("[options\nwatcher=4\n") << QStringLiteral("is damaged.");
        QTest::newRow("key without value")
            << QByteArray("[options]\nwatcher\n[files]\nexcludes\\1\\file=x\n") << QStringLiteral("is damaged.");
        QTest::newRow("binary bytes") << QByteArray("\x00\x01\xff\xfe[files", 9) << QStringLiteral("is damaged.");
        QTest::newRow("a folder") << QByteArray() << QStringLiteral("cannot be read.");
    }

    void damagedFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        QVERIFY(writeText(path("good.ini"), "[options]\nsynchronizer=2\n"));
        const QString damaged = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".ini");
        if (text.isEmpty())
            QVERIFY(QDir().mkpath(damaged));
        else
            QVERIFY(writeText(damaged, text));
        CFSFilterFile file(path("good.ini"));
        QVERIFY(file.load());
        QScopedPointer<CFSFilter> before(file.getFilter());

        CMessageCapture capture;
        QVERIFY(!file.load(damaged));
        QVERIFY(capture.contains(QStringLiteral("Error loading file system filter file: \"%1\" %2").arg(damaged, reason)));
        QScopedPointer<CFSFilter> after(file.getFilter());
        QCOMPARE(after->getAllModuleOptions(), before->getAllModuleOptions());
        QCOMPARE(after->getAllFileExcludes(), before->getAllFileExcludes());
    }

    void saveAndLoad()
    {
        CFSFilter changed;
        changed.addFileExclude(CFSFilter::eWatcher, 5, QStringLiteral("shared"));
        changed.addFileExclude(CFSFilter::eArchiver, 6, QStringLiteral("shared"));
        changed.addDirPatternExclude(CFSFilter::eSynchronizer, 7, QStringLiteral("^a{1,2}$"));
        changed.setModuleOptions(CFSFilter::eSynchronizer, CFSFilter::eDirPatterns);
        CFSFilterFile writer(path("saved.ini"));
        writer.setFilter(&changed);
        QVERIFY(writer.save(false));

        QSettings saved(path("saved.ini"), QSettings::IniFormat);
        QCOMPARE(saved.value("options/synchronizer").toUInt(), quint32(CFSFilter::eDirPatterns));
        QCOMPARE(saved.value("options/messageBuilder").toUInt(), 0u);
        QCOMPARE(saved.value("paths/excludes/size").toInt(), 0);
        QCOMPARE(saved.value("dirPatterns/excludes/size").toInt(), 1);

        CFSFilterFile reader(path("saved.ini"));
        QVERIFY(reader.load());
        QScopedPointer<CFSFilter> loaded(reader.getFilter());
        QCOMPARE(loaded->getModuleOptions(CFSFilter::eSynchronizer), quint32(CFSFilter::eDirPatterns));
        // One text for two modules is written once, with the type of the
        // higher module, which both then get.
        QVERIFY(valuesOf(loaded->getFileExcludes(CFSFilter::eWatcher)).contains("shared=6"));
        QVERIFY(valuesOf(loaded->getFileExcludes(CFSFilter::eArchiver)).contains("shared=6"));
        QCOMPARE(valuesOf(loaded->getDirPatternExcludes(CFSFilter::eSynchronizer)), QStringList{"^a{1,2}$=7"});
        QCOMPARE(loaded->getPathPatternExcludes(CFSFilter::eWatcher).size(), 2);
    }

    void saveRespectsAnExistingFile()
    {
        QVERIFY(writeText(path("existing.ini"), "[foreign]\nkey=value\n"));
        const QByteArray before = checksum(path("existing.ini"));
        CFSFilterFile file(path("existing.ini"));
        CMessageCapture capture;
        QVERIFY(!file.save(false));
        QVERIFY(capture.contains(QStringLiteral("Error filter file already exists: \"%1\"").arg(path("existing.ini"))));
        QCOMPARE(checksum(path("existing.ini")), before);
        QVERIFY(file.save(true));
        QSettings saved(path("existing.ini"), QSettings::IniFormat);
        QVERIFY(!saved.contains("foreign/key"));
        QVERIFY(saved.contains("options/watcher"));
    }

    void copiesAreIndependent()
    {
        CFSFilterFile file;
        QScopedPointer<CFSFilter> first(file.getFilter());
        first->addFileExclude(CFSFilter::eWatcher, 5, QStringLiteral("mine"));
        QScopedPointer<CFSFilter> second(file.getFilter());
        QCOMPARE(second->getFileExcludes(CFSFilter::eWatcher).size(), 6);
        file.setFilter(nullptr);
        QScopedPointer<CFSFilter> third(file.getFilter());
        QCOMPARE(third->getFileExcludes(CFSFilter::eWatcher).size(), 6);
    }

    // The filter file shipped beside the program is what a fresh filter
    // saves: it holds the built-in entries for editing and adds nothing.
    void shippedFileHoldsTheBuiltIns()
    {
        const QString shipped = qEnvironmentVariable("KL_SOURCE_DIR")
                                + QStringLiteral("/src/fsFilter/programFiles/fsConfig/filter/default.ini");
        CFSFilterFile fresh(path("fresh.ini"));
        QVERIFY(fresh.save(true));
        QFile expected(path("fresh.ini"));
        QFile actual(shipped);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QVERIFY2(actual.open(QIODevice::ReadOnly), qPrintable(shipped));
        QCOMPARE(actual.readAll(), expected.readAll());
    }
};

QTEST_GUILESS_MAIN(tst_CFSFilterFile)
#include "tst_CFSFilterFile.moc"
