#include "app/CStartUpWindows.h"

#include "app/CSpaceDeleterQuestions.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "app/CStartUp.h"
#include "gui/forms/CKL2SplashScreen.h"
#include "gui/forms/CMainFormLinux.h"
#include "threading/assertions/assertion.h"

CStartUpWindows::CStartUpWindows(CStartUp* startUp)
    : QObject(nullptr)
{
    CSpaceDeleterQuestions::install();
    startUp->setMainWindowFactory([this]() -> QWidget* {
        if (!m_MainForm)
            m_MainForm = CMainFormLinux::create();
        return m_MainForm;
    });
    const bool connected =
        connect(startUp, &CStartUp::doShowSplashScreen, this, &CStartUpWindows::onShowSplashScreen) &&
        connect(startUp, &CStartUp::doHideSplashScreen, this, &CStartUpWindows::onHideSplashScreen) &&
        connect(startUp, &CStartUp::doNewStep, this, &CStartUpWindows::onStepText) &&
        connect(startUp, &CStartUp::doProgress, this, &CStartUpWindows::onStepText) &&
        connect(startUp, &CStartUp::doCriticalMessage, this, &CStartUpWindows::onCriticalMessage) &&
        connect(startUp, &CStartUp::doOpenUrl, this, &CStartUpWindows::onOpenUrl) &&
        connect(startUp, &CStartUp::doShowMainWindow, this, &CStartUpWindows::onShowMainWindow);
    KL_THROW_ASSERT(connected);
}

// The main window lives until the process ends, as the core that holds it.
CStartUpWindows::~CStartUpWindows()
{
    delete m_SplashScreen;
}

void CStartUpWindows::onShowSplashScreen()
{
    if (!m_SplashScreen) {
        // The icon provider with the splash background is not part of this
        // build: a plain background of the same use stands in.
        QPixmap background(480, 300);
        background.fill(QColor(0xf2, 0xf2, 0xf2));
        QPainter painter(&background);
        painter.drawText(background.rect().adjusted(16, 16, -16, -16), Qt::AlignTop | Qt::AlignLeft,
                         QStringLiteral("Korvalune"));
        painter.end();
        m_SplashScreen = new CKL2SplashScreen(background);
    }
    m_SplashScreen->show();
}

void CStartUpWindows::onHideSplashScreen()
{
    if (m_SplashScreen)
        m_SplashScreen->hide();
}

void CStartUpWindows::onStepText(const QString& text)
{
    if (m_SplashScreen)
        m_SplashScreen->onShowMessage(text);
}

void CStartUpWindows::onCriticalMessage(const QString& title, const QString& text)
{
    // Unattended runs (tests, scripted starts without a screen) cannot answer
    // a dialogue; the start has logged the message.
    if (qEnvironmentVariableIsSet("KL_NO_MODAL_DIALOGS"))
        return;
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

void CStartUpWindows::onOpenUrl(const QString& url)
{
    openUrlWithCleanEnvironment(url);
}

void CStartUpWindows::openUrlWithCleanEnvironment(const QString& url)
{
    const QByteArray libraryPath = qgetenv("LD_LIBRARY_PATH");
    const QByteArray preload = qgetenv("LD_PRELOAD");
    const bool hadLibraryPath = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
    const bool hadPreload = qEnvironmentVariableIsSet("LD_PRELOAD");
    qunsetenv("LD_LIBRARY_PATH");
    qunsetenv("LD_PRELOAD");
    QDesktopServices::openUrl(QUrl(url));
    if (hadLibraryPath)
        qputenv("LD_LIBRARY_PATH", libraryPath);
    if (hadPreload)
        qputenv("LD_PRELOAD", preload);
}

void CStartUpWindows::onShowMainWindow()
{
    if (m_MainForm)
        m_MainForm->show();
}
