#include "ReaderWriter/ReaderWriter/CLogPoller.h"

#include <QDateTime>
#include <QDomElement>
#include <QDomNode>
#include <QSet>
#include <QTimer>

#include "IniFile/CGlobalData.h"
#include "IniFile/CXMLReader.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "RegServerCom/CRegistration.h"
#include "dbapi/CDBSpaceMetaEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "ReaderWriter/ReaderWriter/logPollerNames.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

using logPollerNames::boolText;

namespace {
QString requestTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz"));
}

// A server's answer sets how often it is asked: only values a server can
// mean are taken, so that a broken or hostile answer cannot make the client
// poll without pause or never again.
constexpr quint64 kMinIntervalSeconds = 60;
constexpr quint64 kMaxIntervalSeconds = 86400;
// Statistics texts are numbers; anything longer is no value of the server's.
constexpr int kMaxValueLength = 64;

// A host-server name names a key of the key store: a host name, nothing else.
bool isHostName(const QString& name)
{
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-'))
            return false;
    }
    return true;
}

// Host servers whose key is being fetched (the poller's thread only).
QSet<QString> g_KeyFetches;

// The key request waits for its answer in a local event loop. It runs from
// the event loop rather than inside the statistics step, so that poll steps
// that run meanwhile find the poller between steps. The key is taken only
// when filed under the name pinned for this server; a key that differs from
// the one stored for it is refused (and nothing is sent to that server).
void fetchHostServerKey(CRegistration* registration, const QString& host, const QString& name, QObject* context)
{
    if (g_KeyFetches.contains(host))
        return;
    g_KeyFetches.insert(host);
    QTimer::singleShot(0, context, [registration, host, name] {
        if (!registration->storeHostServerKey(host, name))
            KL_WARNING << "no key of host server" << ::quoted(host) << ": statistics not sent";
        g_KeyFetches.remove(host);
    });
}

struct TSpaceValues
{
    QString sid, sstat, straf, sdisc, did, dtrafl, dtrafu, ddiscl, ddiscu;
};

TSpaceValues readSpace(const QDomNode& space)
{
    TSpaceValues v;
    for (QDomNode child = space.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.toElement().tagName();
        const QString text = child.toElement().text();
        for (auto pair : std::initializer_list<std::pair<const char*, QString*>> {
                 {"sid", &v.sid}, {"sstat", &v.sstat}, {"straf", &v.straf}, {"sdisc", &v.sdisc}, {"did", &v.did},
                 {"dtrafl", &v.dtrafl}, {"dtrafu", &v.dtrafu}, {"ddiscl", &v.ddiscl}, {"ddiscu", &v.ddiscu}}) {
            if (name == QLatin1String(pair.first))
                *pair.second = text;
        }
    }
    return v;
}

bool above80(quint64 used, quint64 limit)
{
    if (limit == 0)
        return used > 0;
    return double(used) / double(limit) * 100.0 > 80.0;
}
}

void CLogPoller::onPollForStatistic()
{
    if (m_StatisticPollActive || m_LogPollActive || m_InvitationPollActive) {
        KL_DEBUG << "A task is already active! " << boolText(m_StatisticPollActive) << boolText(m_LogPollActive)
                 << boolText(m_InvitationPollActive);
        if (!m_StatisticPollActive)
            m_StatisticPollPending = true;
        if (!m_StatisticTimer)
            restartTimer(m_StatisticTimer, 9000, "m_StatisticTimer");
        return;
    }
    stopTimer(m_StatisticTimer, "m_StatisticTimer");
    m_StatisticPollActive = true;
    if (m_StatisticRequests.isEmpty())
        m_StatisticRequests = m_ServerList.getStatisticURLs();
    if (m_StatisticRequests.isEmpty()) {
        KL_DEBUG << "No Spaces to poll!";
        m_StatisticPollActive = false;
        restartTimer(m_StatisticTimer, m_ServerList.getNextStatisticTime(), "m_StatisticTimer");
        return;
    }
    const CTransferUrl2 url = m_StatisticRequests.first();
    if (!url.isValid()) {
        KL_CRITICAL << "Can not get Space-Statistic for Space! URL is invalid";
        m_StatisticPollActive = false;
        continueAfterStatistic();
        return;
    }
    const QString key = CServerList::serverKey(url);
    QStringList ids;
    for (quint32 id : m_ServerList.getServerSpaceIDs(key))
        ids.append(QString::number(id));
    const QString version = CGlobalData::instance()->getVersion();
    QByteArray request;
    if (url.getType() == CTransferUrl2::eKLP) {
        request = QStringLiteral("<?xml version=1.0 encoding=UTF-8 ?><korvalune><version>%1</version><command>%2</command>"
                                 "<requesttime>%3</requesttime><space><version>%4</version><list>%5</list></space>"
                                 "</korvalune>")
                      .arg(QStringLiteral("1000"), QStringLiteral("GetSpaceStatistik"), requestTime(), version,
                           ids.join(QStringLiteral(", ")))
                      .toLatin1();
    } else {
        const bool built = catchAndLog(CFailureLog::headline(QString()), [&] {
            const int deviceID = CGlobalData::instance()->getDeviceId();
            request = QStringLiteral("<?xml version=1.0 encoding=UTF-8 ?><korvalune><version>%1</version>"
                                     "<command>%2</command><requesttime>%3</requesttime><enduser><deviceid>%4"
                                     "</deviceid><publickey>%5</publickey></enduser><space><version>%6</version>"
                                     "<list>%7</list></space></korvalune>")
                          .arg(QStringLiteral("1000"), QStringLiteral("getSpaceStatistic"), requestTime(),
                               QString::number(deviceID), m_Registration->getMyPublicKeyBlock(deviceID), version,
                               ids.join(QStringLiteral(", ")))
                          .toLatin1();
        });
        if (!built) {
            m_StatisticPollActive = false;
            continueAfterStatistic();
            return;
        }
        if (!m_HostServerNames.contains(key)) {
            getHostServerName(url, key);
            m_StatisticPollActive = false;
            continueAfterStatistic();
            return;
        }
        int errorCode = 0;
        const QByteArray encrypted =
            m_Registration->encrypt(QString::fromLatin1(request), m_HostServerNames.value(key), errorCode);
        if (encrypted.isEmpty()) {
            // Asked again one statistics period later, not at every timer tick.
            m_ServerList.setLastStatisticTime(key, CLogServerEntry::now());
            if (errorCode == CRegistration::kNoSuchKey)
                fetchHostServerKey(m_Registration,
                                   url.port() > 0 ? url.getHost() + QLatin1Char(':') + QString::number(url.port())
                                                  : url.getHost(),
                                   m_HostServerNames.value(key), this);
            m_StatisticPollActive = false;
            continueAfterStatistic();
            return;
        }
        request = encrypted;
    }
    if (!m_StatisticProtocol) {
        m_StatisticProtocol = CPrototypeFactory<AProtocol, false>::instance()->newInstance(0);
        if (!m_StatisticProtocol) {
            KL_CRITICAL << "Could not get a http-Object!";
            m_StatisticPollActive = false;
            return;
        }
        bool connectionResult =
            connect(m_StatisticProtocol, &AProtocol::doInternalError, this, &CLogPoller::onInternalStatisticError)
            && connect(m_StatisticProtocol, &AProtocol::doProxyAuthenticationFailed, this,
                       &CLogPoller::doProxyAuthenticationFailed)
            && connect(m_StatisticProtocol, &AProtocol::doTimeOut, this, &CLogPoller::onStatisticTimeOut)
            && connect(m_StatisticProtocol, &AProtocol::doPostSuccessful, this, &CLogPoller::onStatisticSuccessful,
                       Qt::QueuedConnection);
        KL_THROW_ASSERT(connectionResult);
    }
    m_ServerList.setLastStatisticTime(key, CLogServerEntry::now());
    m_StatisticProtocol->uploadPerPost(url, request);
}

void CLogPoller::onStatisticTimeOut()
{
    KL_CRITICAL << "Timeout while getting space-statistic";
    m_StatisticPollActive = false;
    continueAfterStatistic();
}

void CLogPoller::onInternalStatisticError(AProtocol::TInternalErrorType error)
{
    KL_CRITICAL << "Error while getting space-statistic " << int(error);
    m_StatisticPollActive = false;
    continueAfterStatistic();
}

void CLogPoller::onStatisticSuccessful(QByteArray reply)
{
    m_StatisticPollActive = false;
    if (m_StatisticRequests.isEmpty())
        return;
    const QString key = CServerList::serverKey(m_StatisticRequests.first());
    catchAndLog(CFailureLog::headline(QString()), [&] { processStatisticReply(reply, key); });
    continueAfterStatistic();
}

void CLogPoller::processStatisticReply(const QByteArray& reply, const QString& key)
{
    QByteArray body = reply;
    if (reply.startsWith(CRegistration::armourBeginLine().toLatin1())) {
        const QString plain = m_Registration->decrypt(QString::fromLatin1(reply));
        if (!plain.isEmpty())
            body = plain.toLatin1();
    }
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    CXMLReader reader;
    if (!reader.loadInXMLByString(QString::fromLatin1(body))) {
        KL_CRITICAL << "Could not load xml: " << body;
        return;
    }
    const QDomNode host = reader.getFirstElement(QStringLiteral("host"));
    for (QDomNode child = host.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.toElement().tagName();
        const quint64 number = child.toElement().text().toULongLong();
        if (name == QLatin1String("statisticfactor")) {
            const quint16 multiplier = quint16(number & 0xffff);
            if (multiplier == 0)
                KL_WARNING << "statisticfactor out of range, ignored:" << number;
            else
                m_ServerList.setStatisticMultiplier(key, multiplier);
        } else if (name == QLatin1String("interval")) {
            if (number < kMinIntervalSeconds || number > kMaxIntervalSeconds)
                KL_WARNING << "interval out of range, ignored:" << number;
            else
                m_ServerList.setPollInterval(key, number * 1000);
        }
    }

    QList<quint32> written;
    const QDomNode list = reader.getFirstElement(QStringLiteral("spacelist"));
    for (QDomNode element = list.firstChild(); !element.isNull(); element = element.nextSibling()) {
        const TSpaceValues v = readSpace(element);
        const quint32 sid = v.sid.toUInt();
        if (v.sid.isEmpty() || sid == 0)
            continue;
        const QHash<quint32, quint32> idMap = m_ServerList.getServerSpaceIDMap(key);
        const quint32 spaceID = idMap.value(sid, 0);
        const quint32 status = v.sstat.toUInt();
        if (spaceID) {
            const CLogSpaceEntry entry = m_ServerList.getSpaceEntry(spaceID);
            if (quint32(entry.m_ServerStatus) != status) {
                m_ServerList.setServerStatus(spaceID, int(status));
                emit doSpaceStatusChanged(spaceID, status);
            }
        }
        const quint32 depotID = v.did.toUInt();
        const quint64 trafficLimit = v.dtrafl.toULongLong();
        const quint64 trafficUsed = v.dtrafu.toULongLong();
        const quint64 discLimit = v.ddiscl.toULongLong();
        const quint64 discUsed = v.ddiscu.toULongLong();
        const bool changed =
            m_ServerList.updateDepotData(key, depotID, trafficLimit, trafficUsed, discLimit, discUsed, sid);
        // The space's own values belong to its own rows only; the depot's
        // values to the rows of every space on that depot.
        if (spaceID) {
            const QList<std::pair<QByteArray, QString>> own {
                {"SPACE_STATUS", v.sstat}, {"SPACE_TRAFFIC", v.straf}, {"SPACE_DISC", v.sdisc}};
            for (const auto& row : own) {
                if (!addStatisticDataToDB(spaceID, row.first, row.second)) {
                    KL_CRITICAL << "Could not save Statistic-Data to DB!";
                    break;
                }
            }
        }
        if (changed) {
            const QList<std::pair<QByteArray, QString>> depot {{"DEPOT_ID", v.did},
                                                               {"DEPOT_TRAFFIC_LIMIT", v.dtrafl},
                                                               {"DEPOT_TRAFFIC_USED", v.dtrafu},
                                                               {"DEPOT_DISC_LIMIT", v.ddiscl},
                                                               {"DEPOT_DISC_USED", v.ddiscu}};
            for (quint32 id : m_ServerList.getSpacesOfDepot(key, depotID)) {
                if (written.contains(id))
                    continue;
                written.append(id);
                for (const auto& row : depot) {
                    if (!addStatisticDataToDB(id, row.first, row.second)) {
                        KL_CRITICAL << "Could not save Statistic-Data to DB!";
                        break;
                    }
                }
                emit doUpdateServerData(id, trafficLimit, trafficUsed, discLimit, discUsed);
            }
        }
        if (m_FirstStatistic && spaceID
            && (above80(trafficUsed, trafficLimit) || above80(discUsed, discLimit))) {
            emit doGotFirstServerStatus(spaceID, trafficLimit, trafficUsed, discLimit, discUsed);
            m_FirstStatistic = false;
        }
    }
}

bool CLogPoller::addStatisticDataToDB(quint32 spaceID, const QByteArray& name, const QString& value)
{
    if (value.size() > kMaxValueLength) {
        KL_WARNING << "statistic value too long, not stored:" << name << value.size();
        return false;
    }
    CDBSpaceMetaEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_Name = name;
    entry.m_Type = QByteArray("KL2_INTERNAL_HOST");
    entry.m_Value = value;
    return catchAndLog(CFailureLog("refreshSpaceMeta failed").describedBelow().withUnmarkedUnknown(), false, [&] {
        // A value stored already is no change: rewriting it must not add a row.
        if (getDB()->spaceMetaEntryValueExists(entry))
            return true;
        return getDB()->updateSpaceMetaEntry(entry);
    });
}

// ---- host-server names --------------------------------------------------------------------------------

void CLogPoller::getHostServerName(const CTransferUrl2& url, const QString& key)
{
    const QByteArray request = QStringLiteral("<?xml version=1.0 encoding=UTF-8 ?><korvalune><version>%1</version>"
                                              "<command>%2</command><requesttime>%3</requesttime></korvalune>")
                                   .arg(QStringLiteral("1000"), QStringLiteral("getServerName"), requestTime())
                                   .toLatin1();
    for (auto it = m_HostnameProtocols.constBegin(); it != m_HostnameProtocols.constEnd(); ++it) {
        if (it.value() == key)
            return;
    }
    AProtocol* protocol = CPrototypeFactory<AProtocol, false>::instance()->newInstance(0);
    if (!protocol) {
        KL_CRITICAL << "Could not get a http-Object!";
        return;
    }
    const bool connectionResult =
        connect(protocol, &AProtocol::doPostSuccessful, this, &CLogPoller::onHostnameSuccessful, Qt::QueuedConnection);
    KL_THROW_ASSERT(connectionResult);
    // A request that gets no answer is asked again when the statistics are next due.
    auto forget = [this, protocol] {
        if (m_HostnameProtocols.remove(protocol))
            protocol->deleteLater();
    };
    connect(protocol, &AProtocol::doTimeOut, this, forget, Qt::QueuedConnection);
    connect(protocol, &AProtocol::doInternalError, this, forget, Qt::QueuedConnection);
    m_HostnameProtocols.insert(protocol, key);
    const QDateTime back = CLogServerEntry::now().addMSecs(-240000);
    KL_DEBUG << back;
    m_ServerList.setLastStatisticTime(key, back);
    protocol->uploadPerPost(url, request);
}

void CLogPoller::onHostnameSuccessful(QByteArray reply)
{
    auto* protocol = qobject_cast<AProtocol*>(sender());
    const QString key = m_HostnameProtocols.take(protocol);
    if (protocol)
        protocol->deleteLater();
    if (key.isEmpty())
        return;
    const int zero = reply.indexOf('\0');
    if (zero >= 0)
        reply.truncate(zero);
    CXMLReader reader;
    if (!reader.loadInXMLByString(QString::fromLatin1(reply))) {
        KL_CRITICAL << "Could not load xml!";
        return;
    }
    const QString name = reader.getTagValue(QStringLiteral("servername")).toLower();
    if (!isHostName(name)) {
        KL_WARNING << "no usable host-server name from" << ::quoted(key) << ": asked again later";
        return;
    }
    const auto known = m_HostServerNames.constFind(key);
    if (known != m_HostServerNames.constEnd()) {
        if (known.value() != name)
            KL_CRITICAL << "host-server name of" << ::quoted(key) << "changed from" << ::quoted(known.value()) << "to"
                        << ::quoted(name) << ": refused";
        return;
    }
    m_HostServerNames.insert(key, name);
}
