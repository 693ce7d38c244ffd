#include "dbapi/CFileEntry.h"

QString CFileEntry::toString() const
{
    QString text = QStringLiteral("\n\t ID:\t") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QLatin1Char('\n') + QLatin1String(label) + value;
    };
    add("\t SpaceID:\t", QString::number(m_SpaceID));
    add("\t CreatorID:\t", m_CreatorID);
    add("\t CurrentVersionID:\t", QString::number(m_CurrentVersionID));
    add("\t Name:\t", m_Name);
    add("\t Path:\t", m_Path);
    add("\t GlobalID:\t", m_GlobalID);
    add("\t Created:\t", QString::number(m_Created, 'g', 6));
    add("\t TrashTime:\t", QString::number(m_TrashTime, 'g', 6));
    add("\t Flags:\t", QString::number(m_Flags));
    return text;
}
