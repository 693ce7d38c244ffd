#include "app/CSingleInstanceApplication.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
const char kAcknowledge = '\x06';
const char* const kBufferProperty = "klMessageBuffer";
} // namespace

int& CSingleInstanceApplication::prepareEnvironment(int& argc, bool guiEnabled)
{
    if (!guiEnabled && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return argc;
}

CSingleInstanceApplication::CSingleInstanceApplication(const QString& id, int& argc, char** argv, bool guiEnabled)
    : QApplication(prepareEnvironment(argc, guiEnabled), argv)
    , m_Id(id)
    , m_GuiEnabled(guiEnabled)
{
}

CSingleInstanceApplication::~CSingleInstanceApplication()
{
    if (m_Server)
        m_Server->close();
}

QString CSingleInstanceApplication::getServerName() const
{
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(m_InstanceKey).toUtf8(), QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return QStringLiteral("%1-%2-%3").arg(m_Id).arg(::getuid()).arg(QString::fromLatin1(key));
}

bool CSingleInstanceApplication::initialize(bool activateOnMessage)
{
    m_ActivateOnMessage = activateOnMessage;
    if (!m_Server) {
        m_Server = new QLocalServer(this);
        m_Server->setSocketOptions(QLocalServer::UserAccessOption);
        const bool connected =
            connect(m_Server, &QLocalServer::newConnection, this, &CSingleInstanceApplication::onNewConnection);
        KL_THROW_ASSERT(connected);
        if (activateOnMessage) {
            const bool activation =
                connect(this, &CSingleInstanceApplication::messageReceived, this,
                        &CSingleInstanceApplication::activateWindow);
            KL_THROW_ASSERT(activation);
        }
    }
    if (m_Server->isListening())
        return true;
    // The caller knows it is the only instance: a socket left by a crashed
    // one is in the way and goes.
    QLocalServer::removeServer(getServerName());
    if (!m_Server->listen(getServerName())) {
        KL_CRITICAL << "cannot listen for later starts on" << getServerName() << m_Server->errorString();
        return false;
    }
    return true;
}

bool CSingleInstanceApplication::isListening() const
{
    return m_Server && m_Server->isListening();
}

QByteArray CSingleInstanceApplication::encodeMessage(const QString& message)
{
    const QByteArray payload = message.toUtf8();
    QByteArray frame;
    QDataStream stream(&frame, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(payload.size());
    frame.append(payload);
    return frame;
}

bool CSingleInstanceApplication::sendMessage(const QString& message, int timeoutMs)
{
    if (isListening())
        return false;
    QElapsedTimer timer;
    timer.start();
    const auto left = [&timer, timeoutMs]() { return int(qMax<qint64>(1, timeoutMs - timer.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(getServerName());
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(encodeMessage(message));
    if (!socket.waitForBytesWritten(left()))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (timer.elapsed() >= timeoutMs || !socket.waitForReadyRead(left()))
            return false;
    }
    const bool acknowledged = socket.read(1).at(0) == kAcknowledge;
    socket.disconnectFromServer();
    return acknowledged;
}

void CSingleInstanceApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_ActivationWindow = window;
    if (activateOnMessage != m_ActivateOnMessage) {
        m_ActivateOnMessage = activateOnMessage;
        if (activateOnMessage)
            connect(this, &CSingleInstanceApplication::messageReceived, this,
                    &CSingleInstanceApplication::activateWindow, Qt::UniqueConnection);
        else
            disconnect(this, &CSingleInstanceApplication::messageReceived, this,
                       &CSingleInstanceApplication::activateWindow);
    }
}

void CSingleInstanceApplication::activateWindow()
{
    KL_DEBUG << "activateWindow";
    if (!m_ActivationWindow)
        return;
    m_ActivationWindow->setWindowState(m_ActivationWindow->windowState() & ~Qt::WindowMinimized);
    // A window hidden since an autostart comes up too: the user started the
    // program to see it.
    if (m_ActivationWindow->isHidden())
        m_ActivationWindow->show();
    m_ActivationWindow->raise();
    m_ActivationWindow->activateWindow();
}

bool CSingleInstanceApplication::isPeerOfThisUser(const QLocalSocket* socket)
{
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

void CSingleInstanceApplication::onNewConnection()
{
    while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isPeerOfThisUser(socket)) {
            KL_WARNING << "message from another user refused";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { readMessage(socket); });
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void CSingleInstanceApplication::readMessage(QLocalSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    if (buffer.size() < 4) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    QDataStream stream(buffer);
    stream.setByteOrder(QDataStream::BigEndian);
    quint32 size = 0;
    stream >> size;
    if (size > quint32(kMaxMessageSize)) {
        KL_WARNING << "message of a later start too long:" << size;
        socket->abort();
        return;
    }
    if (buffer.size() < int(4 + size)) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    const QString message = QString::fromUtf8(buffer.mid(4, int(size)));
    socket->write(&kAcknowledge, 1);
    socket->flush();
    socket->disconnectFromServer();
    KL_DEBUG << "message of a later start:" << message;
    emit messageReceived(message);
}
