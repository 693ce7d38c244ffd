#pragma once

#include <QString>
#include <QtGlobal>

// One exclusion entry of a filter: the text a category compares with, and
// the report class a check hands back when the entry matches.
class CFSFilterSetting
{
public:
    CFSFilterSetting() = default;
    CFSFilterSetting(const QString& value, qint32 type)
        : m_Value(value)
        , m_Type(type)
    {
    }
    virtual ~CFSFilterSetting() = default;
    CFSFilterSetting(const CFSFilterSetting&) = default;
    CFSFilterSetting& operator=(const CFSFilterSetting&) = default;

    // Two entries are one when their texts are equal ignoring case.
    virtual bool operator==(const CFSFilterSetting& other) const
    {
        return m_Value.compare(other.m_Value, Qt::CaseInsensitive) == 0;
    }

    QString m_Value;
    qint32 m_Type = 0;
};
