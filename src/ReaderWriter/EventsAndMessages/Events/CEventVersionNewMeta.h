#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// One meta value of a version (for example its public address): fileId names the
// version, parentLocalID and parentId its file.
class CEventVersionNewMeta : public CEventsFile
{
    Q_OBJECT

public:
    KL_EVENT_CLASS(CEventVersionNewMeta)

    explicit CEventVersionNewMeta(QObject* parent = nullptr)
        : CEventsFile(parent)
    {
    }

    QString getType() const { return m_Type; }
    void setType(const QString& type) { m_Type = type; }
    QString getName() const { return m_Name; }
    void setName(const QString& name) { m_Name = name; }
    QString getValue() const { return m_Value; }
    void setValue(const QString& value) { m_Value = value; }
    QString getMetaId() const { return m_MetaId; }
    void setMetaId(const QString& MetaId) { m_MetaId = MetaId; }

protected:
    CEventVersionNewMeta(const CEventVersionNewMeta& other) = default;
    KL_EVENT_FIELDS

    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
    QString m_MetaId = QStringLiteral("");
};
