#pragma once

#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// Several meta values of the member at once: entry i of the three parallel lists
// is one (type, name, value).
class CEventUserMetaDataBulk : public CEventsUser
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 66;
    static constexpr int kVersion = 1000;

    explicit CEventUserMetaDataBulk(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUserMetaDataBulk* clone() const override;

    QString getGlobalSpaceID() const;
    void setGlobalSpaceID(const QString& globalSpaceID);
    QStringList getTypes() const;
    QStringList getNames() const;
    QStringList getValues() const;
    // Appends one entry to each list; entries may repeat.
    void addMetaData(const QString& type, const QString& name, const QString& value);

protected:
    CEventUserMetaDataBulk(const CEventUserMetaDataBulk& other);

    QString m_GlobalSpaceID = QStringLiteral("");
    QStringList m_Types;
    QStringList m_Names;
    QStringList m_Values;
};
