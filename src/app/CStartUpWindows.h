#pragma once

#include <QObject>
#include <QString>

class CKL2SplashScreen;
class CMainFormLinux;
class CStartUp;

// The windows of the start: the splash screen that shows the steps, the
// message boxes of its failures, the browser page of a required update and
// the main window. It only receives what the start-up sequence announces.
class CStartUpWindows : public QObject
{
    Q_OBJECT

public:
    explicit CStartUpWindows(CStartUp* startUp);
    ~CStartUpWindows() override;

    CMainFormLinux* getMainForm() const { return m_MainForm; }
    CKL2SplashScreen* getSplashScreen() const { return m_SplashScreen; }

public slots:
    void onShowSplashScreen();
    void onHideSplashScreen();
    void onStepText(const QString& text);
    void onCriticalMessage(const QString& title, const QString& text);
    void onOpenUrl(const QString& url);
    void onShowMainWindow();

    // The browser must not inherit the program's own library paths.
    static void openUrlWithCleanEnvironment(const QString& url);

private:
    CKL2SplashScreen* m_SplashScreen = nullptr;
    CMainFormLinux* m_MainForm = nullptr;
};
