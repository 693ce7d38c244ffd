#include "dbapi/CVersionMetaEntry.h"

QString CVersionMetaEntry::toString() const
{
    QString text = QStringLiteral("\n\t ID:\t") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QLatin1Char('\n') + QLatin1String(label) + value;
    };
    add("\t SpaceID:\t", QString::number(m_SpaceID));
    add("\t VersionID:\t", QString::number(m_VersionID));
    add("\t Name:\t", m_Name);
    add("\t Type:\t", m_Type);
    add("\t Value:\t", m_Value);
    add("\t GlobalID:\t", m_GlobalID);
    return text;
}
