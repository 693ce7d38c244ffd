#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The client of the registration server: requests in the service's envelope,
// sent to the registration-server URL of the start-up settings.
//
// The registration-server commands have no transport in this build yet:
// every such request is answered as one the server did not serve (an empty
// answer), which the callers already handle. The key store and the host
// servers' key requests are served.
class CRegistration
{
public:
    CRegistration();
    // Opens the process-wide key store from that file (first call wins).
    static bool openKeyStore(const QString& path);
    virtual ~CRegistration();
    CRegistration(const CRegistration&) = delete;
    CRegistration& operator=(const CRegistration&) = delete;

    virtual void setRegServerURL(const QString& url);
    QString getRegServerURL() const { return m_RegServerURL; }

    // The account's default depot ("getrepository") as the text of a server
    // access key document; empty when the server gives none or the request fails.
    virtual QString getDepot(int deviceId, const QString& passwordDigest, const QString& programVersion);

    // "ping": the server's "intresult", -1 when the request failed or the
    // value is missing.
    virtual int checkInternetConnection();

    // The device key store's side (the process-wide store, opened by the
    // first client from the user data folder).
    static constexpr int kNoSuchKey = -29734;
    // The armoured message for the key of that name; empty with the store's
    // code in errorCode on failure.
    virtual QByteArray encrypt(const QString& text, const QString& keyName, int& errorCode);
    // The plain text of a message for the device key; empty on failure.
    virtual QString decrypt(const QString& armouredMessage);
    // The device's PUBLIC key block; the key pair is made when missing.
    virtual QString getMyPublicKeyBlock(int deviceId);
    QString getMyPublicKey(int deviceId, bool create = false);
    static QString getDeviceKeyName(int deviceId);
    // "host" or "host:port" of a host server whose key the store should
    // hold. With the server's name, only a key filed under that name is
    // taken, and one that differs from the key stored for it is refused.
    // True when the store holds the server's key afterwards.
    virtual bool storeHostServerKey(const QString& hostAndPort, const QString& serverName = QString());
    static QString hostServerBase(const QString& hostAndPort);
    static QByteArray storePassphrase();
    static QByteArray deviceKeyPassword();
    // The first line of an armoured message.
    static QString armourBeginLine();

    // Every request reports whether the server answered (true) or not; the
    // network state listens. One listener for the process.
    using TOutcomeListener = std::function<void(bool reachable)>;
    static void setOutcomeListener(TOutcomeListener listener);

protected:
    static void reportOutcome(bool reachable);

private:
    QString m_RegServerURL;
};
