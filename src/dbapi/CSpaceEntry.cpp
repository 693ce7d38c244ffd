#include "dbapi/CSpaceEntry.h"

#include <QUrl>
#include <QVariant>

#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBSpaceSecrets.h"
#include "dbapi/latin1Text.h"
#include "threading/logging/createLogStream.h"

namespace
{
// The depot credentials are the user-specific crypter's stored form, as the
// space key is: the same account decrypts them.
bool decryptCredential(const QByteArray& stored, QByteArray& plain)
{
    QVariant value;
    if (!CDBSpaceSecrets().decryptKey(QVariant(stored), value))
        return false;
    plain = value.toByteArray();
    return true;
}

QString schemeOfDepot(quint32 depotType)
{
    switch (depotType) {
    case 1:
        return QStringLiteral("http");
    case 2:
        return QStringLiteral("kl2");
    case 3:
        return QStringLiteral("dav");
    case 4:
        return QStringLiteral("davs");
    case 5:
        return QStringLiteral("klp");
    default:
        return QString();
    }
}
} // namespace

CSpaceEntry::CSpaceEntry() = default;

QString CSpaceEntry::getSpaceKey() const
{
    return latin1Text(m_SpaceKey);
}

QString CSpaceEntry::getDepotUserName() const
{
    return latin1Text(m_DepotUserName);
}

QString CSpaceEntry::getDepotPassword() const
{
    return latin1Text(m_DepotPassword);
}

void CSpaceEntry::setDepotUserName(const QByteArray& stored)
{
    if (stored.isEmpty())
        return;
    QByteArray plain;
    if (!decryptCredential(stored, plain)) {
        KL_CRITICAL << "Could not decrypt!";
        return;
    }
    m_DepotUserName = plain;
}

void CSpaceEntry::setDepotPassword(const QByteArray& stored)
{
    if (stored.isEmpty())
        return;
    QByteArray plain;
    if (!decryptCredential(stored, plain)) {
        KL_CRITICAL << "Could not decrypt!";
        return;
    }
    m_DepotPassword = plain;
}

QString CSpaceEntry::getDepotURL() const
{
    return QStringLiteral("%1://%2:%3@%4")
        .arg(schemeOfDepot(m_DepotType),
             QString::fromLatin1(QUrl::toPercentEncoding(getDepotUserName())),
             QString::fromLatin1(QUrl::toPercentEncoding(getDepotPassword())), m_URL);
}

QString CSpaceEntry::toString() const
{
    const QString mask = CDBSecretMask::hiddenText();
    QString text = QStringLiteral("\n\t\n\t ID: ") + QString::number(getEntrySpaceID());
    const auto add = [&text](const char* label, const QString& value) {
        text += QStringLiteral("\n\t") + QLatin1String(label) + value;
    };
    add("LocalUser: ", QString::number(m_LocalUser));
    add("SpaceOwner: ", QString::number(m_SpaceOwner));
    add("PollInterval: ", QString::number(m_PollInterval));
    add("Priority: ", QString::number(m_Priority));
    add("SpaceVersion: ", QString::number(m_SpaceVersion));
    add("LastSuccess: ", QString::number(m_LastSuccess));
    add("LastFailure: ", QString::number(m_LastFailure));
    add("TransferEnabled: ", QString::number(m_TransferEnabled));
    add("DownloadContent: ", QString::number(m_DownloadContent));
    add("SyncState: ", QString::number(m_SyncStatus));
    add("SpaceStatus: ", QString::number(m_SpaceStatus));
    add("SpaceError: ", QString::number(m_SpaceError));
    add("Deleted: ", QString::number(m_Deleted));
    add("VersionCount: ", QString::number(m_VersionCount));
    add("DepotType: ", QString::number(m_DepotType));
    add("RestoreID: ", QString::number(m_RestoreID));
    add("SpaceType: ", m_SpaceType);
    add("SpacePassword: ", mask);
    add("GlobalSpaceID: ", m_GlobalID);
    add("GlobalDepotID: ", m_DepotGlobalID);
    add("URL: ", m_URL);
    add("SpaceName: ", m_SpaceName);
    add("OriginalName: ", m_OriginalName);
    add("LocalName: ", m_LocalName);
    add("SpaceRoot: ", m_SpaceRoot);
    add("Spacekey: ", mask);
    add("DepotUserName: ", getDepotUserName());
    add("DepotPassword: ", mask);
    return text + QStringLiteral("\n\t");
}
