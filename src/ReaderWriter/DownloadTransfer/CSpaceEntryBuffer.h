#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a space's log has said about this account while the device waits for its
// own join marker to come back: invited, joined, removed, rights changed. The
// marker that carries the space's marker id closes the buffer and settles the
// join. Events count only for this account: the user name (ignoring case) and,
// where the event names it, the registration server.
class CSpaceEntryBuffer
{
public:
    CSpaceEntryBuffer() = default;
    CSpaceEntryBuffer(const QByteArray& markerID, const QString& userName, const QString& regServerName);

    void onUserInvited(const QString& name, const QString& regServerName, unsigned int rights);
    void onUserJoined(const QString& name, const QString& regServerName, const QByteArray& globalUserID);
    void onUserKicked(const QString& name, const QString& regServerName);
    void onUserRightsChanged(const QString& name, const QString& regServerName, unsigned int rights);

    // True when `markerID` is this join's marker. `rights` becomes the rights
    // seen in the log when there were any (else it keeps the value passed in),
    // `allowed` whether the account was not removed last, `data` its global user id.
    bool checkMarker(const QByteArray& markerID, unsigned int& rights, bool& allowed, QByteArray& data) const;

    const QByteArray& getMarkerID() const { return m_MarkerID; }
    bool isNotAllowed() const { return m_NotAllowed; }
    unsigned int getRights() const { return m_Rights; }
    const QByteArray& getData() const { return m_Data; }

    // The process-wide join decisions: once made for a space, never changed.
    static bool getDecision(quint32 spaceID, bool& joined);
    static void recordDecision(quint32 spaceID, bool joined);

private:
    bool isOwnAccount(const QString& name, const QString& regServerName) const;

    QByteArray m_MarkerID;
    bool m_NotAllowed = false;
    unsigned int m_Rights = 0;
    QByteArray m_Data;
    QString m_UserName;
    QString m_RegServerName;
};
