#pragma once

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/CClassCodes.h"
#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

class CEventFileInfo;
class CEventLevel;

// The base of every change event: which space and event row it belongs to, who
// made it and when, and an optional file information record. One non-recursive
// mutex guards the fields of the event and of every subclass; each class level
// takes it only around its own fields, so no accessor may be called while the
// same thread holds it.
//
// Each class level names its fields in a table (CEventLevel); AEvent writes,
// reads and hands over every event by walking the tables of its levels, so a
// class only lists its fields. Copies are the classes' copy constructors.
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

    // How many events exist in the process: tests of code that passes events
    // by pointer check that every hold ended.
    static int liveCount();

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
    void setSpaceID(quint32 spaceID) { setLocked(m_SpaceID, spaceID); }
    quint32 getEventID() const { return locked(m_EventID); }
    void setEventID(quint32 eventID) { setLocked(m_EventID, eventID); }
    qint32 getPlatform() const { return locked(m_Platform); }
    void setPlatform(qint32 platform) { setLocked(m_Platform, platform); }
    QDateTime getEventTimeStamp() const { return locked(m_EventTimeStamp); }
    void setEventTimeStamp(const QDateTime& eventTimeStamp) { setLocked(m_EventTimeStamp, eventTimeStamp); }
    QString getCreatorDeviceId() const { return locked(m_CreatorDeviceId); }
    void setCreatorDeviceId(const QString& creatorDeviceId) { setLocked(m_CreatorDeviceId, creatorDeviceId); }
    QString getGlobalSpaceID() const { return locked(m_SpaceId); }
    void setGlobalSpaceID(const QString& globalSpaceID) { setLocked(m_SpaceId, globalSpaceID); }
    QString getUserId() const { return locked(m_UserId); }
    void setUserId(const QString& userId) { setLocked(m_UserId, userId); }
    quint8 getCreatorType() const { return locked(m_CreatorType); }
    void setCreatorType(quint8 creatorType) { setLocked(m_CreatorType, creatorType); }
    quint32 getStreamVersion() const { return locked(m_StreamVersion); }

protected:
    // For the clone implementations, called while the source's mutex is held:
    // no parent, own mutex, a count of 1, every field copied, the file information
    // record copied deeply.
    AEvent(const AEvent& other);
    AEvent& operator=(const AEvent&) = delete;

    // The level of the most derived class that has one of its own.
    virtual const CEventLevel& level() const;
    static const CEventLevel& fieldLevel();

    // Each takes the mutex around the level's own fields, after the base levels.
    void writeLevel(QDataStream& stream, const CEventLevel& level);
    void readLevel(QDataStream& stream, const CEventLevel& level);
    void handOverLevel(CSerializeXmlFactory* visitor, const CEventLevel& level);

    // Accessors of fields that are guarded by the event's mutex.
    template <class TValue>
    TValue locked(const TValue& field) const
    {
        QMutexLocker locker(&m_Mutex);
        return field;
    }
    template <class TValue>
    void setLocked(TValue& field, const TValue& value)
    {
        QMutexLocker locker(&m_Mutex);
        field = value;
    }

    // A group base answers this when asked for a class code: only its subclasses are ever created.
    [[noreturn]] static quint8 refuseGroupClass();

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

// The class code and format version of a concrete event class, from the table of
// class codes, and its clone; in the class's public part.
#define KL_EVENT_CLASS(ClassName)                                                                                      \
    static constexpr quint8 kClassType = TClassCode<ClassName>::kCode;                                                 \
    static constexpr int kVersion = TClassCode<ClassName>::kVersion;                                                   \
    quint8 getClassType() const override { return kClassType; }                                                        \
    int getVersion() const override { return kVersion; }                                                               \
    ClassName* clone() const override                                                                                  \
    {                                                                                                                  \
        QMutexLocker locker(&m_Mutex);                                                                                 \
        return new ClassName(*this);                                                                                   \
    }

// The level of a class with fields of its own: `fieldLevel` builds the table
// once (in the class's source), `level` answers it for the class's objects; in
// the class's protected part.
#define KL_EVENT_FIELDS                                                                                                \
    static const CEventLevel& fieldLevel();                                                                            \
    const CEventLevel& level() const override { return fieldLevel(); }
