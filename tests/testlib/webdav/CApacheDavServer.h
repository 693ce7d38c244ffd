#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A real Apache httpd with its WebDAV modules on 127.0.0.1, started for one
// test and stopped with it: a document root of its own, Basic authentication
// from an htpasswd file and, on request, an https virtual host whose
// certificate a test CA made at start signs.
class CApacheDavServer
{
public:
    static constexpr const char* kUser = "depot";
    static constexpr const char* kPassword = "s3cret-pass";

    CApacheDavServer();
    ~CApacheDavServer();

    // Starts the server; false (with the reason in errorString) when it cannot.
    bool start(bool withHttps = false);
    void stop();
    QString errorString() const { return m_Error; }

    quint16 port() const { return m_Port; }
    quint16 httpsPort() const { return m_HttpsPort; }
    // The document root on disk, for checking what the client stored.
    QString documentRoot() const;
    QString caCertificateFile() const;
    // An address inside the server with the test credentials: "dav://" or
    // "davs://" followed by user, password, host, port and path.
    QString depotUrl(const QString& path, bool https = false, bool withCredentials = true) const;
    QUrl httpUrl(const QString& path, bool https = false, bool withCredentials = true) const;
    // Makes a folder below the document root that the server may write.
    bool makeFolder(const QString& relative) const;
    QByteArray readFile(const QString& relative) const;
    bool writeFile(const QString& relative, const QByteArray& bytes) const;
    bool exists(const QString& relative) const;

    // Whether the machine has what the fixture needs.
    static bool available(QString* why = nullptr);
    static quint16 freePort();

private:
    bool run(const QString& program, const QStringList& arguments);
    bool makeCertificates();
    bool waitUntilUp();

    QTemporaryDir m_Dir;
    quint16 m_Port = 0;
    quint16 m_HttpsPort = 0;
    bool m_Running = false;
    QString m_Error;
};
