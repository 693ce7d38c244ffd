#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// One meta value of the member in the base fields, in the space named by globalSpaceID.
class CEventUserMetaData : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 64;
    static constexpr int kVersion = 1000;

    explicit CEventUserMetaData(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserMetaData* clone() const override;

    QString getGlobalSpaceID() const;
    void setGlobalSpaceID(const QString& globalSpaceID);
    QString getType() const;
    void setType(const QString& type);
    QString getName() const;
    void setName(const QString& name);
    QString getValue() const;
    void setValue(const QString& value);

protected:
    CEventUserMetaData(const CEventUserMetaData& other);

    QString m_GlobalSpaceID = QStringLiteral("");
    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
};
