#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The client of the registration server: requests in the service's envelope,
// sent to the registration-server URL of the start-up settings.
//
// This build has no transport to the registration server yet: every request
// is answered as one the server did not serve (an empty answer), which the
// callers already handle.
class CRegistration
{
public:
    CRegistration();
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

    // The device key store's side. This build has no key store: no key is
    // held under any name, so encrypt answers kNoSuchKey, decrypt gives the
    // empty text and no server key is fetched.
    static constexpr int kNoSuchKey = -29734;
    virtual QByteArray encrypt(const QString& text, const QString& keyName, int& errorCode);
    virtual QString decrypt(const QString& armouredMessage);
    virtual QString getMyPublicKeyBlock(int deviceId);
    // "host" or "host:port" of a host server whose key the store should hold.
    virtual void storeHostServerKey(const QString& hostAndPort);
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
