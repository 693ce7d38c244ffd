#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "ReaderWriter/EventsAndMessages/Events/CClassCodes.h"
#include "ReaderWriter/EventsAndMessages/ISerializable.h"

class AEvent;

// The envelope in which one event travels to the other members of a space. It
// adds the extended global id (the id the sender gives to whatever the event
// creates, and by which an included blob is found), the local space id of the
// holding machine, and how the new content travels. The class code of the
// message names the kind of change before the event is read.
//
// The message holds one count of its event's holder count and releases it when
// destroyed. Messages themselves are plain objects: whoever made or read one
// deletes it.
class AClientMessage : public QObject, public ISerializable
{
    Q_OBJECT

public:
    // How the content of the version the event creates travels.
    static constexpr quint8 C_FLAG_NO_BLOB = 0;
    static constexpr quint8 C_FLAG_INCLUDED_BLOB = 1;
    static constexpr quint8 C_FLAG_EXTERNAL_BLOB = 2;

    ~AClientMessage() override;

    // A new message of the class that carries the event's kind, with a clone of
    // the event, or null for an event that never leaves this machine. The caller
    // keeps its own event.
    static AClientMessage* createFromEvent(AEvent* event, const QString& globalId, int number, QObject* parent);

    // Every concrete class answers its code; the base throws a plain string.
    quint8 getClassType() const override;
    int getVersion() const override;
    // Keeps nothing: messages have one layout.
    int setStreamVersion(int streamVersion) override;
    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    // The global id, "_" and the number in decimal; stored and returned.
    virtual QString setExtendedGlobalID(const QString& globalId, int number);
    // The whole id as given (the form of an id whose blob travels inside the package).
    void setExtendedGlobalId(const QString& extendedGlobalId) { m_ExtendedGlobalId = extendedGlobalId; }
    // Whether the message carries a new version whose content must travel.
    virtual bool hasBlob() const;
    unsigned int getSpaceID() const override;

    AEvent* getRelatedEvent() const { return m_RelatedEvent; }
    // Takes over the caller's count of the event.
    void setRelatedEvent(AEvent* event);
    QString getExtendedGlobalID() const { return m_ExtendedGlobalId; }
    void setRelatedSpace(quint32 relatedSpace) { m_RelatedSpace = relatedSpace; }
    quint8 getBlobFlag() const { return m_BlobFlag; }
    void setBlobFlag(quint8 blobFlag) { m_BlobFlag = blobFlag; }

protected:
    AClientMessage(const QString& globalId, int number, quint32 relatedSpace, QObject* parent);
    // The form the class-code factory reads into.
    explicit AClientMessage(QObject* parent = nullptr);
    // Same envelope, no parent, a clone of the source's event.
    AClientMessage(const AClientMessage& other);
    AClientMessage& operator=(const AClientMessage&) = delete;

private:
    QString m_ExtendedGlobalId;
    quint32 m_RelatedSpace = 0;
    AEvent* m_RelatedEvent = nullptr;
    quint8 m_BlobFlag = C_FLAG_NO_BLOB;
};

// A concrete message class: it differs from its base only in its class code (from
// the table of class codes) and its answer to hasBlob; everything it writes and
// reads is AClientMessage's.
#define KL_DECLARE_CLIENT_MESSAGE(ClassName, BaseClass, HasBlob)                                                       \
    class ClassName : public BaseClass                                                                                 \
    {                                                                                                                  \
    public:                                                                                                            \
        static constexpr quint8 kClassType = TClassCode<ClassName>::kCode;                                             \
        static constexpr int kVersion = TClassCode<ClassName>::kVersion;                                               \
        ClassName(const QString& globalId, int number, quint32 relatedSpace, QObject* parent = nullptr)                \
            : BaseClass(globalId, number, relatedSpace, parent)                                                        \
        {                                                                                                              \
        }                                                                                                              \
        explicit ClassName(QObject* parent = nullptr)                                                                  \
            : BaseClass(parent)                                                                                        \
        {                                                                                                              \
        }                                                                                                              \
        ClassName(const ClassName& other)                                                                              \
            : BaseClass(other)                                                                                         \
        {                                                                                                              \
        }                                                                                                              \
        quint8 getClassType() const override { return kClassType; }                                                    \
        int getVersion() const override { return kVersion; }                                                           \
        bool hasBlob() const override { return HasBlob; }                                                              \
    }
