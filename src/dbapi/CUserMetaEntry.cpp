#include "dbapi/CUserMetaEntry.h"

QString CUserMetaEntry::toString() const
{
    QString text = QStringLiteral("\n\t ID: ") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QStringLiteral("\n\t") + QLatin1String(label) + value;
    };
    add("Name: ", m_Name);
    add("SpaceID: ", QString::number(m_SpaceID));
    add("Type: ", m_Type);
    add("UserID: ", QString::number(m_UserID));
    add("Value: ", m_Value);
    return text + QStringLiteral("\n\t");
}
