#pragma once

#include <QString>

#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "RegServerCom/CRegServerOperation.h"

class CDBSpaceModelAPI;

// The message poll of the registration server (invitations, notices, depot
// data, poll interval, updates). Without a transport every poll ends as a
// time-out on the default server, so that the poller keeps its schedule.
class CGetInvitations : public CRegServerOperation
{
    Q_OBJECT

public:
    explicit CGetInvitations(CDBSpaceModelAPI* db, QObject* parent = nullptr);
    ~CGetInvitations() override;

    // With `requested` set, a served reply also asks for the statistics.
    void getInvitations(bool requested);
    void abort() override;

signals:
    void doInvitationPollFinished(bool messageReceived);
    void doTimeOut(bool onOtherServer);
    void doInternalError(AProtocol::TInternalErrorType error);
    void doProxyAuthenticationFailed();
    void doPollForStatistic();
    void doPollForMedia();
    void doGotInvitation(quint32 recordID, quint32 messageID, QString text);
    void doGotDeclination(quint32 recordID, quint32 messageID, QString text);
    void doGotUserKicked(quint32 recordID, quint32 messageID, QString text);
    void doGotSpaceOnServerDeleted(quint32 recordID, quint32 messageID, QString text);
    void doGotDepotDataChanged(quint32 recordID, quint32 messageID, QString text);
    void doNoNewMessagesOnRegServer();
    void doEmailChangeSuccess(QString email);
    void doVersionExpired(bool expired, QString text);
    void doDeviceNotFound();
    void doPasswordIncorrect(bool incorrect);
    void doAccountNotActive(bool notActive);
    void doAutomaticDepotFileChanged(bool changed, QString file, QString text);
    void doUpdateAvailable();
    void doDebugLevelChanged(quint32 level);

private:
    void answerUnserved();

    CDBSpaceModelAPI* m_DB;
    bool m_Requested = false;
    quint64 m_Request = 0;
};
