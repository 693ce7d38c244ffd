#include <QtTest>

#include <QElapsedTimer>

#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "system/CFolderDecoration.h"
#include "system/linux/CFolderDecoration_Linux.h"

// Folder icons with stand-ins for the desktop's gvfs programs on the path
// (tests/system/standins): they record each call and answer as the real
// programs do, or print nothing, or never finish.
class tst_CFolderDecorationDesktop : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Program;
    QTemporaryDir m_State;
    QTemporaryDir m_Spaces;
    QString m_Space;

    QString directoryFile() const { return m_Space + QStringLiteral("/.directory"); }
    QByteArray directoryContent() const
    {
        QFile file(directoryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The stand-ins' calls to set the attribute, one "folder, attribute,
    // value" text each.
    QStringList setCalls() const
    {
        QFile file(m_State.path() + QStringLiteral("/calls"));
        QStringList calls;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (!line.startsWith(QLatin1String("info\t")))
                    calls.append(line);
            }
        }
        return calls;
    }
    QString icon(const char* name) const { return CGlobalData::instance()->getApplicationPath() + QLatin1String(name); }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        const QString standins = qEnvironmentVariable("KL_SOURCE_DIR") + QStringLiteral("/tests/system/standins");
        QVERIFY(QFileInfo(standins + QStringLiteral("/gvfs-info")).isExecutable());
        qputenv("PATH", (standins + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
        qputenv("KL_GVFS_STATE", m_State.path().toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Program.path()));
        for (const char* name : {"folderLinux.png", "folderLinuxReadOnly.png", "folderLinuxMeta.png"}) {
            QFile file(m_Program.path() + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void init()
    {
        qunsetenv("KL_GVFS_MODE");
        QFile::remove(m_State.path() + QStringLiteral("/calls"));
        m_Space = m_Spaces.path() + QStringLiteral("/space%1").arg(QRandomGenerator::global()->generate());
        QVERIFY(QDir().mkpath(m_Space));
    }

    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("iconName");
        QTest::newRow("space") << 1 << "folderLinux.png";
        QTest::newRow("read-only space") << 2 << "folderLinuxReadOnly.png";
        QTest::newRow("metadata only") << 3 << "folderLinuxMeta.png";
        QTest::newRow("new space") << 4 << "folderLinux.png";
    }

    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, iconName);
        CFolderDecoration decoration;
        QVERIFY(decoration.setDecoration(m_Space, kind));
        const QString iconPath = icon(iconName.toLatin1().constData());
        QCOMPARE(directoryContent(), QStringLiteral("[Desktop Entry]\nIcon=%1\n").arg(iconPath).toLocal8Bit());
        const QString expected = QStringLiteral("%1/\tmetadata::custom-icon\t%2")
                                     .arg(m_Space, QUrl::fromLocalFile(iconPath).toString());
        QCOMPARE(setCalls().count(expected), 1);
        QCOMPARE(setCalls().last(), expected);
        QVERIFY(decoration.isDecorated(m_Space));
    }

    void reset()
    {
        CFolderDecoration decoration;
        QVERIFY(decoration.setDecoration(m_Space, 1));
        QVERIFY(decoration.resetDecoration(m_Space));
        QVERIFY(!QFile::exists(directoryFile()));
        QCOMPARE(setCalls().last(), QStringLiteral("%1\tmetadata::custom-icon\t").arg(m_Space));
        QVERIFY(!decoration.isDecorated(m_Space));
        // Setting again after a reset writes the entry anew.
        QVERIFY(decoration.setDecoration(m_Space, 2));
        QVERIFY(directoryContent().contains("folderLinuxReadOnly.png"));
    }

    void refusedKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("5") << 5;
    }

    void refusedKinds()
    {
        QFETCH(int, kind);
        CFolderDecoration decoration;
        QVERIFY(!decoration.setDecoration(m_Space, kind));
        QVERIFY(setCalls().isEmpty());
        QVERIFY(!QFile::exists(directoryFile()));
    }

    // Without any output the folder counts as decorated once its entry exists.
    void silentDesktop()
    {
        qputenv("KL_GVFS_MODE", "silent");
        CFolderDecoration decoration;
        QVERIFY(!decoration.isDecorated(m_Space));
        QVERIFY(decoration.setDecoration(m_Space, 1));
        QVERIFY(decoration.isDecorated(m_Space));
        QVERIFY(decoration.resetDecoration(m_Space));
        QVERIFY(!QFile::exists(directoryFile()));
    }

    // A desktop program that never finishes leaves the folder undecorated
    // after the wait; the entry is written and kept as without a desktop.
    void hangingDesktop()
    {
        qputenv("KL_GVFS_MODE", "hang");
        CFolderDecorationLinux decoration;
        decoration.setProgramTimeout(300);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!decoration.isDecorated(m_Space + QLatin1Char('/')));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(decoration.setDecoration(m_Space, 1));
        QVERIFY(QFile::exists(directoryFile()));
        CMessageCapture capture;
        QVERIFY(decoration.resetDecoration(m_Space));
        QVERIFY(capture.contains(QStringLiteral("not decorated: ")));
        QVERIFY(QFile::exists(directoryFile()));
    }
};

QTEST_GUILESS_MAIN(tst_CFolderDecorationDesktop)
#include "tst_CFolderDecorationDesktop.moc"
