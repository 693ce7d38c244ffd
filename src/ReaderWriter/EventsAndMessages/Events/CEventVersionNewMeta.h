#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// One meta value of a version (for example its public address): fileId names the
// version, parentLocalID and parentId its file.
class CEventVersionNewMeta : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 24;
    static constexpr int kVersion = 1000;

    explicit CEventVersionNewMeta(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionNewMeta* clone() const override;

    QString getType() const;
    void setType(const QString& type);
    QString getName() const;
    void setName(const QString& name);
    QString getValue() const;
    void setValue(const QString& value);
    QString getMetaId() const;
    void setMetaId(const QString& MetaId);

protected:
    CEventVersionNewMeta(const CEventVersionNewMeta& other);

    QString m_Type = QStringLiteral("");
    QString m_Name = QStringLiteral("");
    QString m_Value = QStringLiteral("");
    QString m_MetaId = QStringLiteral("");
};
