#include "gui/forms/CKL2SplashScreen.h"

#include <QApplication>

#include "threading/logging/createLogStream.h"

CKL2SplashScreen::CKL2SplashScreen(const QPixmap& pixmap)
    : QSplashScreen(pixmap)
{
}

CKL2SplashScreen::~CKL2SplashScreen() = default;

void CKL2SplashScreen::onShowMessage(const QString& text)
{
    KL_DEBUG << "splash:" << text.trimmed();
    m_Text += text;
    showMessage(m_Text, Qt::AlignLeft | Qt::AlignBottom, Qt::black);
    // The start runs in the main thread before the event loop: paint now.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
