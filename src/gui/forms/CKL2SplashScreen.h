#pragma once

#include <QSplashScreen>
#include <QString>

// The splash screen of the start: each step text is added to what it shows.
class CKL2SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit CKL2SplashScreen(const QPixmap& pixmap);
    ~CKL2SplashScreen() override;

    QString getMessageText() const { return m_Text; }

public slots:
    void onShowMessage(const QString& text);

private:
    QString m_Text;
};
