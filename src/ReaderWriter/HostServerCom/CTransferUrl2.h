#pragma once

#include <QDebug>
#include <QFlags>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include "misc/CPath.h"

// A depot address, server request address or service endpoint: the URL in
// its wire form (scheme http or https) together with the logical protocol its
// written scheme ("kl2", "klp", "dav", "davs", "http", "https") stood for.
// A plain value, copied between threads.
class CTransferUrl2
{
public:
    enum TUrlType
    {
        eKL1 = 0,
        eKL2 = 1,
        eDAV = 2,
        eKLP = 3
    };

    enum TUrlPart
    {
        eUserName = 0x01,
        ePassword = 0x02,
        eHost = 0x04,
        ePort = 0x08,
        eScheme = 0x10,
        ePath = 0x20,
        eQuery = 0x40,
        eFragment = 0x80
    };
    Q_DECLARE_FLAGS(TUrlParts, TUrlPart)

    CTransferUrl2();
    CTransferUrl2(const CTransferUrl2& other) = default;
    CTransferUrl2& operator=(const CTransferUrl2& other) = default;
    virtual ~CTransferUrl2();

    void setUrl(const QString& text);
    void setUrl(const QUrl& url);
    void setScheme(const QString& scheme);
    void setUserName(const QString& userName);
    void setPassword(const QString& password);
    void setHost(const QString& host);
    void setPort(int port);
    void setPath(const QString& path);
    void setPath(const CPath& path);
    // The logical protocol of an address whose scheme does not tell it, such
    // as a redirect target that stands in for a depot address.
    void setType(TUrlType type);

    int getType() const { return m_Type; }
    QUrl getUrl() const { return m_Url; }
    QString getScheme() const { return m_Url.scheme(); }
    QString getUserName() const { return m_Url.userName(); }
    QString getPassword() const { return m_Url.password(); }
    QString getHost() const { return m_Url.host(); }
    int port() const { return m_Url.port(); }
    CPath getPath() const;
    bool isEmpty() const { return m_Url.isEmpty(); }
    QString getLogicalScheme() const;

    QString toString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const;
    QString toLogicalString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const;
    QString asString(TUrlParts parts, bool useLogicalScheme) const;

    static bool isValid(const QUrl& url);
    bool isValid() const;
    bool isValid(TUrlParts parts) const;
    bool isValidUrl() const;
    bool isValidSpaceUrl() const;
    static bool isSupportedScheme(const QString& scheme);

    void setQueryItem(const QString& key, const QString& value);
    QPair<QString, QString> getQueryItem(const QString& key) const;
    void setRequestID(const QString& id);
    QString getRequestID() const;
    void removeRequestID();
    void setRestoreID(qint64 restoreID);
    qint64 getRestoreID() const;
    void removeRestoreID();
    void setSeekPos(quint64 seekPos);
    quint64 getSeekPos() const;
    void setMaximumLength(quint64 length);
    quint64 getMaximumLength() const;

    QString createCookie() const;
    static QString createCookieStatic();
    static CTransferUrl2 createUpdateCheckUrl(const QString& versionNumber, const QString& language,
                                              const QString& platform, const QString& distributor, bool testHost);
    static CTransferUrl2 getLogUploadUrl();
    static CTransferUrl2 getBalancerUrl(quint32 c, quint32 d);

private:
    void updateType();
    void parseWithExpression(const QString& text);
    bool hasHostServerType() const;
    quint64 getUnsignedItem(const QString& key) const;
    void setUnsignedItem(const QString& key, quint64 value);
    void removeAllItems(const QString& key);

    qint32 m_Type;
    QUrl m_Url;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CTransferUrl2::TUrlParts)
Q_DECLARE_METATYPE(CTransferUrl2)

// The address without user name and password, in double quotes.
QDebug operator<<(QDebug debug, const CTransferUrl2& url);
