#pragma once

#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"

// A file was deleted for good, with the listed versions. The inherited deletion
// time is kept in memory but is not part of this class's binary form.
class CEventFileDeletedFinally : public CEventFileDeleted
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 22;
    static constexpr int kVersion = 1000;

    explicit CEventFileDeletedFinally(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileDeletedFinally* clone() const override;

    QStringList& getGlobalVersionIDs();
    void addGlobalVersionID(const QString& id);
    void addGlobalVersionIDs(const QStringList& ids);

protected:
    CEventFileDeletedFinally(const CEventFileDeletedFinally& other);

    QStringList m_GlobalVersionIDs;
};
