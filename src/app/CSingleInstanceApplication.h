#pragma once

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLocalServer;
class QLocalSocket;

// The application object of a program that runs once per user: the running
// instance listens on a local socket that only its own user can reach, and a
// later start hands it a text message over that socket.
//
// Without a GUI the application still is a widget application, on the
// offscreen platform unless the environment names another, so that the same
// object serves both modes and no display is needed.
class CSingleInstanceApplication : public QApplication
{
    Q_OBJECT

public:
    CSingleInstanceApplication(const QString& id, int& argc, char** argv, bool guiEnabled);
    ~CSingleInstanceApplication() override;

    QString getId() const { return m_Id; }
    bool isGuiEnabled() const { return m_GuiEnabled; }

    // What else names the instance besides the id and the user (the data
    // folder), so that separate data folders run separate instances.
    void setInstanceKey(const QString& key) { m_InstanceKey = key; }
    QString getServerName() const;

    // Starts listening for the messages of later starts; with activateOnMessage
    // every message brings the activation window to the front.
    bool initialize(bool activateOnMessage = true);
    bool isListening() const;
    // True when the running instance received the message within the time.
    bool sendMessage(const QString& message, int timeoutMs = 5000);

    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return m_ActivationWindow; }

    // Framing of one message on the socket: its length (4 bytes, big endian)
    // and its UTF-8 bytes; the receiver answers one byte once it has it.
    static QByteArray encodeMessage(const QString& message);
    static constexpr int kMaxMessageSize = 65536;

signals:
    void messageReceived(const QString& message);

public slots:
    void activateWindow();

private slots:
    void onNewConnection();

private:
    static int& prepareEnvironment(int& argc, bool guiEnabled);
    void readMessage(QLocalSocket* socket);
    static bool isPeerOfThisUser(const QLocalSocket* socket);

    QString m_Id;
    QString m_InstanceKey;
    bool m_GuiEnabled;
    QLocalServer* m_Server = nullptr;
    QPointer<QWidget> m_ActivationWindow;
    bool m_ActivateOnMessage = false;
};
