#include "ReaderWriter/HostServerCom/CTransferUrl2.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebugStateSaver>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include "KLDeployment.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const QString kRequestIDKey = QStringLiteral("vx-id");
const QString kRestoreIDKey = QStringLiteral("Y3RID");
const QString kSeekPosKey = QStringLiteral("SeekPos");
const QString kMaximumLengthKey = QStringLiteral("MaximumLength");

// Qt's reasons name the whole address they refused, credentials included;
// only the reason itself may reach a log.
QString reasonWithoutSource(const QString& reason)
{
    const int source = reason.indexOf(QLatin1String("; source was"));
    return source < 0 ? reason : reason.left(source);
}

qint64 firstCookieTime()
{
    static const qint64 constant = QDateTime::currentMSecsSinceEpoch();
    return constant;
}
} // namespace

CTransferUrl2::CTransferUrl2()
    : m_Type(-1)
{
}

CTransferUrl2::~CTransferUrl2() = default;

void CTransferUrl2::setUrl(const QString& text)
{
    m_Url = QUrl(text, QUrl::StrictMode);
    if (!m_Url.isValid()) {
        m_Url.clear();
        parseWithExpression(text);
    }
    updateType();
}

void CTransferUrl2::parseWithExpression(const QString& text)
{
    static const QRegularExpression expression(
        QStringLiteral("^([^:]+)://(?:([^:]*):([^@]*)@)?([^@:/]+)(?::([0-9]+))?/(.*)$"));
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        KL_CRITICAL << "unable to parse url";
        return;
    }
    m_Url.setScheme(match.captured(1));
    m_Url.setUserName(match.captured(2), QUrl::DecodedMode);
    m_Url.setPassword(match.captured(3), QUrl::DecodedMode);
    m_Url.setHost(match.captured(4));
    const QString portText = match.captured(5);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    if (!(portText.isEmpty() || ok))
        criticalAssert("regex.cap(5).isEmpty() || ok", __FILE__, __LINE__);
    if (ok && port != 0)
        m_Url.setPort(int(port));
    // The expression leaves out the slash behind the authority; a URL with a
    // host needs an absolute path.
    m_Url.setPath(QLatin1Char('/') + match.captured(6), QUrl::DecodedMode);
    if (!m_Url.isValid())
        criticalAssert("m_Url.isValid()", __FILE__, __LINE__);
}

void CTransferUrl2::setUrl(const QUrl& url)
{
    m_Url = url;
    updateType();
}

void CTransferUrl2::setScheme(const QString& scheme)
{
    m_Url.setScheme(scheme);
    updateType();
}

void CTransferUrl2::setUserName(const QString& userName)
{
    m_Url.setUserName(userName, QUrl::DecodedMode);
}

void CTransferUrl2::setPassword(const QString& password)
{
    m_Url.setPassword(password, QUrl::DecodedMode);
}

void CTransferUrl2::setHost(const QString& host)
{
    m_Url.setHost(host);
}

void CTransferUrl2::setPort(int port)
{
    m_Url.setPort(port);
}

void CTransferUrl2::setPath(const QString& path)
{
    m_Url.setPath(path, QUrl::DecodedMode);
}

void CTransferUrl2::setPath(const CPath& path)
{
    setPath(path.toString());
}

void CTransferUrl2::setType(TUrlType type)
{
    m_Type = type;
}

CPath CTransferUrl2::getPath() const
{
    return CPath(m_Url.path(QUrl::FullyDecoded));
}

void CTransferUrl2::updateType()
{
    m_Type = -1;
    const QString scheme = m_Url.scheme().toLower();
    if (scheme == QLatin1String("dav")) {
        m_Type = eDAV;
        m_Url.setScheme(QStringLiteral("http"));
    } else if (scheme == QLatin1String("davs")) {
        m_Type = eDAV;
        m_Url.setScheme(QStringLiteral("https"));
    } else if (scheme == QLatin1String("kl2")) {
        m_Type = eKL2;
        m_Url.setScheme(QStringLiteral("http"));
    } else if (scheme == QLatin1String("klp")) {
        m_Type = eKLP;
        m_Url.setScheme(QStringLiteral("http"));
    } else if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        m_Type = eKL1;
    }
}

QString CTransferUrl2::getLogicalScheme() const
{
    switch (m_Type) {
    case eKL1:
        return QStringLiteral("http");
    case eKL2:
        return QStringLiteral("kl2");
    case eDAV:
        return m_Url.scheme() == QLatin1String("https") ? QStringLiteral("davs") : QStringLiteral("dav");
    case eKLP:
        return QStringLiteral("klp");
    default:
        criticalAssert("false", __FILE__, __LINE__);
        return m_Url.scheme();
    }
}

QString CTransferUrl2::toString(QUrl::FormattingOptions options) const
{
    QString text = m_Url.toString(options);
    if ((options & QUrl::RemoveScheme) && text.startsWith(QLatin1String("//")))
        text.remove(0, 2);
    return text;
}

QString CTransferUrl2::toLogicalString(QUrl::FormattingOptions options) const
{
    CTransferUrl2 copy(*this);
    copy.m_Url.setScheme(getLogicalScheme());
    QString text = copy.m_Url.toString(options);
    if ((options & QUrl::RemoveScheme) && text.startsWith(QLatin1String("//")))
        text.remove(0, 2);
    return text;
}

QString CTransferUrl2::asString(TUrlParts parts, bool useLogicalScheme) const
{
    QString text;
    if ((parts & eScheme) && !m_Url.scheme().isEmpty())
        text += QStringLiteral("%1://").arg(useLogicalScheme ? getLogicalScheme() : m_Url.scheme());

    const QString userName = m_Url.userName();
    const QString password = m_Url.password();
    const bool withUser = (parts & eUserName) && !userName.isEmpty();
    if (withUser) {
        text += userName;
        if ((parts & ePassword) && !password.isEmpty())
            text += QLatin1Char(':') + password;
    } else if ((parts & ePassword) && !password.isEmpty()) {
        KL_WARNING << "requested Password without UserName, Password will be ignored ...";
        criticalAssert("false", __FILE__, __LINE__);
    }

    const QString host = m_Url.host();
    const bool withHost = (parts & eHost) && !host.isEmpty();
    if (withHost) {
        if (withUser)
            text += QLatin1Char('@');
        text += host;
        if ((parts & ePort) && m_Url.port() != -1)
            text += QLatin1Char(':') + QString::number(m_Url.port());
    } else if ((parts & ePort) && m_Url.port() != -1) {
        KL_WARNING << "requested Port without Host, Port will be ignored ...";
        criticalAssert("false", __FILE__, __LINE__);
    }

    if (parts & ePath) {
        const QString path = m_Url.path(QUrl::FullyDecoded);
        if (!path.isEmpty())
            text += (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path;
    }
    if ((parts & eQuery) && m_Url.hasQuery()) {
        const QString query = QUrl::fromPercentEncoding(m_Url.query(QUrl::FullyEncoded).toLatin1());
        text += (query.startsWith(QLatin1Char('?')) ? QString() : QStringLiteral("?")) + query;
    }
    if ((parts & eFragment) && m_Url.hasFragment()) {
        const QString fragment = m_Url.fragment(QUrl::FullyDecoded);
        if (!fragment.isEmpty() && fragment != QLatin1String("#"))
            text += (fragment.startsWith(QLatin1Char('#')) ? QString() : QStringLiteral("#")) + fragment;
    }
    return text;
}

bool CTransferUrl2::isValid(const QUrl& url)
{
    if (url.isEmpty())
        return false;
    if (url.isValid())
        return true;
    KL_WARNING << quoted(QStringLiteral("Invalid URL: %1 - Reason: %2")
                             .arg(url.toString(QUrl::RemoveUserInfo), reasonWithoutSource(url.errorString())));
    return false;
}

bool CTransferUrl2::isValid() const
{
    return isValid(m_Url);
}

bool CTransferUrl2::isValid(TUrlParts parts) const
{
    if (!isValid())
        return false;
    if ((parts & eUserName) && m_Url.userName().isEmpty())
        return false;
    if ((parts & ePassword) && m_Url.password().isEmpty())
        return false;
    if ((parts & eHost) && m_Url.host().isEmpty())
        return false;
    if ((parts & ePort) && m_Url.port() < 0)
        return false;
    if ((parts & eScheme) && m_Url.scheme().isEmpty())
        return false;
    if ((parts & ePath) && m_Url.path().isEmpty())
        return false;
    if ((parts & eQuery) && !m_Url.hasQuery())
        return false;
    if ((parts & eFragment) && !m_Url.hasFragment())
        return false;
    return true;
}

bool CTransferUrl2::isValidUrl() const
{
    return isValid(TUrlParts(eHost | eScheme));
}

bool CTransferUrl2::isValidSpaceUrl() const
{
    return isValid(TUrlParts(eUserName | ePassword | eHost | eScheme | ePath));
}

bool CTransferUrl2::isSupportedScheme(const QString& scheme)
{
    static const QStringList supported {QStringLiteral("dav"), QStringLiteral("davs"), QStringLiteral("kl2"),
                                        QStringLiteral("klp"), QStringLiteral("http"), QStringLiteral("https")};
    return supported.contains(scheme.toLower());
}

void CTransferUrl2::removeAllItems(const QString& key)
{
    QUrlQuery query(m_Url);
    if (!query.hasQueryItem(key))
        return;
    query.removeAllQueryItems(key);
    if (query.isEmpty())
        m_Url.setQuery(QString());
    else
        m_Url.setQuery(query);
}

void CTransferUrl2::setQueryItem(const QString& key, const QString& value)
{
    if (key.isEmpty()) {
        criticalAssert("!key.isEmpty()", __FILE__, __LINE__);
        return;
    }
    if (value.isEmpty()) {
        criticalAssert("!value.isEmpty()", __FILE__, __LINE__);
        return;
    }
    QUrlQuery query(m_Url);
    query.removeAllQueryItems(key);
    query.addQueryItem(key, value);
    m_Url.setQuery(query);
}

QPair<QString, QString> CTransferUrl2::getQueryItem(const QString& key) const
{
    if (key.isEmpty()) {
        criticalAssert("!key.isEmpty()", __FILE__, __LINE__);
        return {};
    }
    const QUrlQuery query(m_Url);
    if (!query.hasQueryItem(key))
        return {};
    return qMakePair(key, query.queryItemValue(key, QUrl::FullyDecoded));
}

bool CTransferUrl2::hasHostServerType() const
{
    if (m_Type == eKL1 || m_Type == eKL2 || m_Type == eKLP)
        return true;
    criticalAssert("((m_Type == eKL1) || (m_Type == eKL2) || (m_Type == eKLP))", __FILE__, __LINE__);
    return false;
}

void CTransferUrl2::setRequestID(const QString& id)
{
    if (!hasHostServerType())
        return;
    setQueryItem(kRequestIDKey, id.isEmpty() ? QStringLiteral("tt") + createCookie() : id);
}

QString CTransferUrl2::getRequestID() const
{
    if (!hasHostServerType())
        return QString();
    return getQueryItem(kRequestIDKey).second;
}

void CTransferUrl2::removeRequestID()
{
    removeAllItems(kRequestIDKey);
}

void CTransferUrl2::setRestoreID(qint64 restoreID)
{
    if (restoreID < 0) {
        criticalAssert("(restoreID >= 0)", __FILE__, __LINE__);
        return;
    }
    if (m_Type != eKL2 && m_Type != eKLP) {
        criticalAssert("((m_Type == eKL2) || (m_Type == eKLP))", __FILE__, __LINE__);
        return;
    }
    setQueryItem(kRestoreIDKey, QString::number(restoreID));
}

qint64 CTransferUrl2::getRestoreID() const
{
    const QPair<QString, QString> item = getQueryItem(kRestoreIDKey);
    if (item.first.isEmpty())
        return 0;
    if (m_Type != eKL2 && m_Type != eKLP) {
        criticalAssert("((m_Type == eKL2) || (m_Type == eKLP))", __FILE__, __LINE__);
        return 0;
    }
    bool ok = false;
    const qint64 restoreID = item.second.toLongLong(&ok);
    if (!(ok && restoreID >= 0)) {
        criticalAssert("(ok && (restoreID >= 0))", __FILE__, __LINE__);
        return 0;
    }
    return restoreID;
}

void CTransferUrl2::removeRestoreID()
{
    removeAllItems(kRestoreIDKey);
}

void CTransferUrl2::setUnsignedItem(const QString& key, quint64 value)
{
    if (!hasHostServerType())
        return;
    setQueryItem(key, QString::number(value));
}

quint64 CTransferUrl2::getUnsignedItem(const QString& key) const
{
    const QPair<QString, QString> item = getQueryItem(key);
    if (item.first.isEmpty())
        return 0;
    if (!hasHostServerType())
        return 0;
    bool ok = false;
    const quint64 value = item.second.toULongLong(&ok);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return 0;
    }
    return value;
}

void CTransferUrl2::setSeekPos(quint64 seekPos)
{
    setUnsignedItem(kSeekPosKey, seekPos);
}

quint64 CTransferUrl2::getSeekPos() const
{
    return getUnsignedItem(kSeekPosKey);
}

void CTransferUrl2::setMaximumLength(quint64 length)
{
    setUnsignedItem(kMaximumLengthKey, length);
}

quint64 CTransferUrl2::getMaximumLength() const
{
    return getUnsignedItem(kMaximumLengthKey);
}

QString CTransferUrl2::createCookie() const
{
    return createCookieStatic();
}

QString CTransferUrl2::createCookieStatic()
{
    const qint64 constRandVal = firstCookieTime();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Seeded from the clock at every call, as the request IDs always were:
    // two cookies of one thread in the same millisecond are equal.
    QRandomGenerator generator(quint32(now) ^ quint32(quint64(now) >> 31));
    const qint64 randVal = now + qint64(generator.generate() & 0x7FFFFFFFu);
    if (constRandVal == randVal)
        criticalAssert("constRandVal != randVal", __FILE__, __LINE__);
    QString cookie = QStringLiteral("%1%2").arg(randVal).arg(constRandVal);
    if (cookie.size() > 30) {
        criticalAssert("(cookie.size() <= 30)", __FILE__, __LINE__);
        cookie.truncate(30);
    }
    return cookie;
}

CTransferUrl2 CTransferUrl2::createUpdateCheckUrl(const QString& versionNumber, const QString& language,
                                                  const QString& platform, const QString& distributor, bool testHost)
{
    if (versionNumber.isEmpty())
        criticalAssert("!versionNumber.isEmpty()", __FILE__, __LINE__);
    if (language.isEmpty())
        criticalAssert("!language.isEmpty()", __FILE__, __LINE__);
    if (platform.isEmpty())
        criticalAssert("!platform.isEmpty()", __FILE__, __LINE__);
    if (distributor.isEmpty())
        criticalAssert("!distributor.isEmpty()", __FILE__, __LINE__);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromUtf8(testHost ? KL_UPDATE_TEST_HOST : KL_UPDATE_HOST));
    url.setPath(QStringLiteral("/vxas/kl2as/upd/update.xml"));
    CTransferUrl2 result;
    result.setUrl(url);
    if (!versionNumber.isEmpty())
        result.setQueryItem(QStringLiteral("uv"), versionNumber);
    if (!language.isEmpty())
        result.setQueryItem(QStringLiteral("ul"), language);
    if (!platform.isEmpty())
        result.setQueryItem(QStringLiteral("uo"), platform);
    if (!distributor.isEmpty())
        result.setQueryItem(QStringLiteral("ud"), distributor);
    return result;
}

CTransferUrl2 CTransferUrl2::getLogUploadUrl()
{
    CTransferUrl2 result;
    result.setUrl(QStringLiteral("https://%1/%2")
                      .arg(QString::fromUtf8(KL_LOG_UPLOAD_HOST),
                           QCoreApplication::translate("CTransferUrl2", "upload.php")));
    return result;
}

CTransferUrl2 CTransferUrl2::getBalancerUrl(quint32 c, quint32 d)
{
    CTransferUrl2 result;
    result.setUrl(QStringLiteral("https://%1/balance/server.xml").arg(QString::fromUtf8(KL_BALANCER_HOST)));
    result.setQueryItem(QStringLiteral("c"), QString::number(c));
    result.setQueryItem(QStringLiteral("d"), QString::number(d));
    return result;
}

QDebug operator<<(QDebug debug, const CTransferUrl2& url)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << quoted(url.toString(QUrl::RemoveUserInfo));
    return debug;
}
