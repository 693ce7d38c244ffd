#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

#include "KL2DataModules/CHistoryMetaItem.h"

// One row of the history list: its raw values by column, its message text
// and its name/value pairs. The history factory fills it, the history store
// writes it, the history view shows it.
class CHistoryItem
{
public:
    // Raw-value columns.
    enum EColumn
    {
        eSpaceID = 0,
        eCreatorID = 1,
        eType = 2,
        eCreationTime = 3,
        eFlags = 4,
        eFileID = 5,
        eVersionID = 6,
        eItemID = 7,
        eSpaceName = 8,
        eUserName = 9,
        eGlobalVersionID = 12,
        eColumnCount = 13
    };
    // The role of the raw values; the display role 0 of column 1 is the message text.
    static constexpr int s_RawRole = 63;

    CHistoryItem()
        : m_Values(eColumnCount)
    {
    }

    QVariant data(int column, int role) const
    {
        if (role == s_RawRole)
            return column >= 0 && column < m_Values.size() ? m_Values.at(column) : QVariant();
        if (role == 0 && column == 1)
            return m_MessageText;
        return QVariant();
    }

    void setValue(const QVariant& value, int role, int column)
    {
        if (role == 0) {
            m_MessageText = value.toString();
            return;
        }
        if (role == s_RawRole && column >= 0 && column < m_Values.size())
            m_Values[column] = value;
    }

    QList<CHistoryMetaItem> getMetaItems() const { return m_MetaItems; }
    void addMetaItem(const CHistoryMetaItem& item) { m_MetaItems.append(item); }

private:
    QVector<QVariant> m_Values;
    QString m_MessageText;
    QList<CHistoryMetaItem> m_MetaItems;
};
