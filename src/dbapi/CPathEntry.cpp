#include "dbapi/CPathEntry.h"

CPathEntry& CPathEntry::operator=(const CPathEntry& other)
{
    if (this == &other)
        return *this;
    CFileTreeEntry::operator=(other);
    m_Name = other.m_Name;
    m_Size = other.m_Size;
    m_Path = other.m_Path;
    m_Creator = other.m_Creator;
    m_ModifyTime = other.m_ModifyTime;
    m_Conflicted = other.m_Conflicted;
    m_ID = other.id();
    m_IsFile = other.m_IsFile;
    m_VersionNumber = other.m_VersionNumber;
    m_Archived = other.m_Archived;
    m_CurrentVersionID = other.m_CurrentVersionID;
    m_CurrentInFSVersionID = other.m_CurrentInFSVersionID;
    return *this;
}

QString CPathEntry::toString() const
{
    QString text = QStringLiteral("\n\t name: ") + m_Name;
    const auto add = [&text](const char* label, const QString& value) {
        text += QStringLiteral("\n\t") + QLatin1String(label) + value;
    };
    const auto bit = [](bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); };
    add(" size: ", QString::number(m_Size));
    add(" path: ", m_Path);
    add(" creator: ", m_Creator);
    add(" modifyTime: ", m_ModifyTime.toString(Qt::TextDate));
    add(" conflicted: ", bit(m_Conflicted));
    add(" locID: ", QString::number(m_ID));
    add(" isFile: ", bit(m_IsFile));
    add(" versionNr: ", QString::number(m_VersionNumber));
    add(" currentVID: ", QString::number(m_CurrentVersionID));
    add(" currentInFSVID: ", QString::number(m_CurrentInFSVersionID));
    return text;
}
