#include "dbapi/CVersionEntry.h"

QString CVersionEntry::toString() const
{
    QString text = QStringLiteral("\n\t ID:\t") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QLatin1Char('\n') + QLatin1String(label) + value;
    };
    add("\t SpaceID:\t", QString::number(m_SpaceID));
    add("\t FileID:\t", QString::number(m_FileID));
    add("\t CreatorID:\t", m_CreatorID);
    add("\t GlobalID:\t", m_GlobalID);
    add("\t Created:\t", QString::number(m_Created, 'g', 6));
    add("\t Size:\t", QString::number(m_Size));
    add("\t VersionNumber:\t", QString::number(m_VersionNumber));
    add("\t Flags:\t", QString::number(m_Flags));
    add("\t AddedToSpace:\t", QString::number(m_AddedToSpace, 'g', 6));
    add("\t UserName:\t", m_UserName);
    return text;
}
