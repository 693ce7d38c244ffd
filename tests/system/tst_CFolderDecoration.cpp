#include <QtTest>

#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "system/CFolderDecoration.h"

// Folder icons with the desktop's programs absent (as here): the folder never
// counts as decorated for GNOME, so the KDE entry is written on every set and
// left in place by a reset.
class tst_CFolderDecoration : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    QTemporaryDir m_Space;

    QByteArray directoryFile() const
    {
        QFile file(m_Space.path() + QStringLiteral("/.directory"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("PATH", "/nonexistent");
        QVERIFY(QDir::setCurrent(m_Program.path()));
        for (const char* icon : {"folderLinux.png", "folderLinuxReadOnly.png"}) {
            QFile file(m_Program.path() + QLatin1Char('/') + QLatin1String(icon));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("space") << 1 << QStringLiteral("folderLinux.png");
        QTest::newRow("read-only") << 2 << QStringLiteral("folderLinuxReadOnly.png");
        QTest::newRow("as space") << 4 << QStringLiteral("folderLinux.png");
    }

    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, icon);
        QFile old(m_Space.path() + QStringLiteral("/.directory"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Desktop Entry]\nIcon=/old.png\nName=x\n");
        old.close();
        CFolderDecoration decoration;
        QVERIFY(decoration.setDecoration(m_Space.path(), kind));
        QCOMPARE(directoryFile(), QStringLiteral("[Desktop Entry]\nIcon=%1\n")
                                      .arg(CGlobalData::instance()->getApplicationPath() + icon)
                                      .toLocal8Bit());
    }

    void refusedKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("5") << 5;
        QTest::newRow("meta icon missing") << 3;
    }

    void refusedKinds()
    {
        QFETCH(int, kind);
        QFile::remove(m_Space.path() + QStringLiteral("/.directory"));
        CMessageCapture capture;
        CFolderDecoration decoration;
        QVERIFY(!decoration.setDecoration(m_Space.path(), kind));
        QVERIFY(!QFile::exists(m_Space.path() + QStringLiteral("/.directory")));
        QCOMPARE(capture.contains(QStringLiteral("Space Icon does not exist -> cannot decorate")), kind == 3);
    }

    void resetWithoutDesktopLeavesTheEntry()
    {
        CFolderDecoration decoration;
        QVERIFY(decoration.setDecoration(m_Space.path(), 1));
        QVERIFY(!decoration.isDecorated(m_Space.path()));
        CMessageCapture capture;
        QVERIFY(decoration.resetDecoration(m_Space.path()));
        QVERIFY(capture.contains(QStringLiteral("not decorated: ")));
        QVERIFY(QFile::exists(m_Space.path() + QStringLiteral("/.directory")));
    }
};

QTEST_GUILESS_MAIN(tst_CFolderDecoration)
#include "tst_CFolderDecoration.moc"
