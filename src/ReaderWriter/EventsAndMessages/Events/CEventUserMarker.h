#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// A join marker: a joining device queues one with a fresh marker id that its space
// row keeps; meeting it again in the log settles the join.
class CEventUserMarker : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 16;
    static constexpr int kVersion = 1000;

    explicit CEventUserMarker(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserMarker* clone() const override;

    QString getMarkerGlobalID() const;
    void setMarkerGlobalID(const QString& markerGlobalID);
    qint32 getUserType() const;
    void setUserType(qint32 userType);

protected:
    CEventUserMarker(const CEventUserMarker& other);

    QString m_MarkerGlobalID = QStringLiteral("");
    qint32 m_UserType = 0;
};
