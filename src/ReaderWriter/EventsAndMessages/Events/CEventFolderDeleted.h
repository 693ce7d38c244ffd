#pragma once

#include <QDateTime>
#include <QList>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A folder and its content were deleted into the space's trash; the entries below
// it are listed by local id here and by global id once the message builder has
// translated them.
class CEventFolderDeleted : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 9;
    static constexpr int kVersion = 1000;

    explicit CEventFolderDeleted(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFolderDeleted* clone() const override;

    QList<quint32>& getLocalFileIDs();
    void addLocalFileID(quint32 id);
    void addLocalFileIDs(const QList<quint32>& ids);
    void clearLocalFileIDs();
    QStringList& getGlobalFileIds();
    void addGlobalFileId(const QString& id);
    void addGlobalFileIds(const QStringList& ids);
    QDateTime getDeleteTimeStamp() const;
    void setDeleteTimeStamp(const QDateTime& deleteTimeStamp);

protected:
    CEventFolderDeleted(const CEventFolderDeleted& other);

    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIds;
    QDateTime m_DeleteTimeStamp;
};
