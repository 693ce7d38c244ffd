#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

class CEventFileInfo;

// The base of every change event: which space and event row it belongs to, who
// made it and when, and an optional file information record. One non-recursive
// mutex guards the fields of the event and of every subclass; each class level
// takes it only around its own fields, so no accessor may be called while the
// same thread holds it.
//
// Events travel between threads as pointers with holder counting (IGuardedEmit):
// create with new, release with IGuardedEmit::releaseConnection, never delete.
class AEvent : public QObject, public ISerializable, public IGuardedEmit
{
    Q_OBJECT
    Q_CLASSINFO("Version", "1.0.0")

public:
    // Which part of the system made an event.
    enum TCreatorType : quint8
    {
        eCreatorNone = 0,
        eCreatorArchiver = 2,
        eCreatorSynchronizer = 3,
        eCreatorUserInterface = 6
    };

    explicit AEvent(QObject* parent = nullptr);
    ~AEvent() override;

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    int setStreamVersion(int streamVersion) override;
    // 0xFF: AEvent has no class code of its own.
    quint8 getClassType() const override;
    int getVersion() const override;
    // Forgets the machine-local ids before the event leaves this machine; the
    // local space and event ids stay.
    virtual void clearLocalIDs();
    unsigned int getSpaceID() const override;
    // A copy of the whole event with a count of 1, made under the source's mutex.
    AEvent* clone() const override = 0;

    // The record stays the event's; setFileInfo takes ownership.
    CEventFileInfo* getFileInfo() const;
    void setFileInfo(CEventFileInfo* fileInfo);
    void setSpaceID(quint32 spaceID);
    quint32 getEventID() const;
    void setEventID(quint32 eventID);
    qint32 getPlatform() const;
    void setPlatform(qint32 platform);
    QDateTime getEventTimeStamp() const;
    void setEventTimeStamp(const QDateTime& eventTimeStamp);
    QString getCreatorDeviceId() const;
    void setCreatorDeviceId(const QString& creatorDeviceId);
    QString getGlobalSpaceID() const;
    void setGlobalSpaceID(const QString& globalSpaceID);
    QString getUserId() const;
    void setUserId(const QString& userId);
    quint8 getCreatorType() const;
    void setCreatorType(quint8 creatorType);
    quint32 getStreamVersion() const;

protected:
    // For the clone implementations, called while the source's mutex is held:
    // no parent, own mutex, a count of 1, every field copied, the file information
    // record copied deeply.
    AEvent(const AEvent& other);
    AEvent& operator=(const AEvent&) = delete;

    // The class-code byte that opens the group of a base class's XML fields.
    static const quint8 s_BaseGroupCode;

    mutable QMutex m_Mutex;

    // Subclasses read these directly while they hold m_Mutex.
    CEventFileInfo* m_FileInfo = nullptr;
    quint32 m_SpaceID = 0;
    quint32 m_EventID = 0;
    qint32 m_Platform = 0;
    QDateTime m_EventTimeStamp;
    QString m_CreatorDeviceId;
    QString m_SpaceId;
    QString m_UserId;
    quint8 m_CreatorType = eCreatorNone;
    // The format version last given to setStreamVersion; not streamed.
    quint32 m_StreamVersion = 0;
};
