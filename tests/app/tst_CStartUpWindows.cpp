#include <QtTest>

#include "CMessageCapture.h"
#include "CTestInstallation.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "app/CStartUp.h"
#include "app/CStartUpWindows.h"
#include "gui/forms/CKL2SplashScreen.h"

namespace
{
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
} // namespace

// The windows of the start receive what the sequence announces: a start with
// a user interface shows its steps on the splash screen, and a failing step
// takes the splash screen away before its message.
class tst_CStartUpWindows : public QObject
{
    Q_OBJECT

private:
    CTestInstallation m_Installation;

private slots:
    void initTestCase()
    {
        qputenv("KL_NO_MODAL_DIALOGS", "1");
        QVERIFY2(m_Installation.prepare(), qPrintable(m_Installation.lastError()));
        QVERIFY(writeFile(m_Installation.homePath() + QStringLiteral("config/Korvalune/Korvalune.ini"),
                          "[%67eneral]\nstartGUI=true\n"));
        QVERIFY(CIniFileSettings::instance()->getStartGUI());
        CGlobalData::instance()->setUserName(QStringLiteral("anna"));
    }

    void failingStepEndsOnTheSplashScreen()
    {
        // A restore that finds no backup fails before any server start.
        const QString marker = m_Installation.dataPath() + QStringLiteral("RESTORE_DB");
        QVERIFY(writeFile(marker, QByteArray()));
        CMessageCapture capture;
        CStartUp startUp;
        CStartUpWindows windows(&startUp);
        QVERIFY(!startUp.startUp(true));
        CKL2SplashScreen* splash = windows.getSplashScreen();
        QVERIFY(splash);
        QVERIFY2(splash->getMessageText().contains(QStringLiteral("\tPruefe Startup Settings...\n")),
                 qPrintable(splash->getMessageText()));
        QVERIFY2(splash->getMessageText().endsWith(QStringLiteral("\tPruefe auf Datenbankwiederherstellung...\n")),
                 qPrintable(splash->getMessageText()));
        QVERIFY(!splash->isVisible());
        QVERIFY(capture.contains(QStringLiteral("start-up failed: Wiederherstellen der Datenbank fehlgeschlagen!")));
        QVERIFY(!windows.getMainForm());
        QFile::remove(marker);
    }

    // Lines of a long step join the step texts.
    void progressJoinsTheSteps()
    {
        CStartUp startUp;
        CStartUpWindows windows(&startUp);
        emit startUp.doShowSplashScreen();
        QVERIFY(windows.getSplashScreen() && windows.getSplashScreen()->isVisible());
        emit startUp.doNewStep(QStringLiteral("\tStarte Datenbank...\n"));
        emit startUp.doProgress(QStringLiteral("recovering database: 40%"));
        QVERIFY2(windows.getSplashScreen()->getMessageText().contains(QStringLiteral("\tStarte Datenbank...\n")),
                 qPrintable(windows.getSplashScreen()->getMessageText()));
        QVERIFY2(windows.getSplashScreen()->getMessageText().contains(QStringLiteral("recovering database: 40%")),
                 qPrintable(windows.getSplashScreen()->getMessageText()));
        emit startUp.doHideSplashScreen();
        QVERIFY(!windows.getSplashScreen()->isVisible());
    }
};

QTEST_MAIN(tst_CStartUpWindows)
#include "tst_CStartUpWindows.moc"
