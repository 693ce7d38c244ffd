#include <QtTest>

#include <QTranslator>

#include "CMessageCapture.h"
#include "app/CTranslationLoad.h"

class tst_CTranslationLoad : public QObject
{
    Q_OBJECT

private slots:
    void onlyAFileThatCannotBeReadIsCritical_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("critical");

        QTest::newRow("no file for the language") << QByteArray() << false << int(CTranslationLoad::eNoFile) << false;
        QTest::newRow("a file that is no translation")
            << QByteArray("not a translation") << true << int(CTranslationLoad::eUnreadable) << true;
        QTest::newRow("an empty file") << QByteArray() << true << int(CTranslationLoad::eUnreadable) << true;
    }

    void onlyAFileThatCannotBeReadIsCritical()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QFETCH(int, result);
        QFETCH(bool, critical);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        if (present) {
            QFile file(folder.filePath(QStringLiteral("program_de.qm")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(content), qint64(content.size()));
        }
        QTranslator translator;
        CMessageCapture capture;
        QCOMPARE(int(CTranslationLoad::load(translator, QStringLiteral("program_de"), folder.path() + QLatin1Char('/'))),
                 result);
        const QStringList criticals = capture.messages(QtCriticalMsg);
        QCOMPARE(!criticals.isEmpty(), critical);
        if (critical)
            QVERIFY(criticals.first().contains(QStringLiteral("program_de.qm")));
        QVERIFY(translator.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CTranslationLoad)
#include "tst_CTranslationLoad.moc"
