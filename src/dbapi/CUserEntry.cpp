#include "dbapi/CUserEntry.h"

CUserEntry::CUserEntry() = default;

QString CUserEntry::toString() const
{
    QString text = QStringLiteral("\n\t id: ") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QStringLiteral("\n\t") + QLatin1String(label) + value;
    };
    add("\t spaceID: ", QString::number(getEntrySpaceID()));
    add("\t RegServerID: ", QString::number(m_RegServerUserID));
    add("\t Rechte: ", QString::number(static_cast<qint32>(m_Rights)));
    add("\t Status: ", QString::number(m_Status));
    add("\t GlobalID: ", m_GlobalID);
    add("\t RegServName: ", m_RegServerName);
    add("\t UserName: ", m_UserName);
    add("\t isLocal: ", m_Local ? QStringLiteral("true") : QStringLiteral("false"));
    return text;
}
