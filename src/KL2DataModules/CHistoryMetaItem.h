#pragma once

#include <QString>

// One name/value pair of a history item ("newName", "newPath" and the like).
class CHistoryMetaItem
{
public:
    CHistoryMetaItem() = default;
    CHistoryMetaItem(const QString& name, const QString& value)
        : m_Name(name)
        , m_Value(value)
    {
    }

    QString getName() const { return m_Name; }
    void setName(const QString& name) { m_Name = name; }
    QString getValue() const { return m_Value; }
    void setValue(const QString& value) { m_Value = value; }

private:
    QString m_Name;
    QString m_Value;
};
