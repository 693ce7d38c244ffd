#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

// A new file together with its first version; both get the global id of the
// message that announces them.
class CEventFirstFileCreated : public CEventVersionCreated
{
public:
    static constexpr quint8 kClassType = 23;
    static constexpr int kVersion = 1000;

    explicit CEventFirstFileCreated(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    void clearLocalIDs() override;
    CEventFirstFileCreated* clone() const override;

    quint32 getRelatedVersionLocalID() const;
    void setRelatedVersionLocalID(quint32 relatedVersionLocalID);
    QString getRelatedVersionId() const;
    void setRelatedVersionId(const QString& relatedVersionId);

protected:
    CEventFirstFileCreated(const CEventFirstFileCreated& other);

    quint32 m_RelatedVersionLocalID = 0;
    QString m_RelatedVersionId = QStringLiteral("");
};
