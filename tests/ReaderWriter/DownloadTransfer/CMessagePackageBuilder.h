#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"

// Writes message package files the way another member's message builder does:
// creator, message count, crypt version, the encrypted body of client messages,
// the number of included blobs and the blobs in ascending order of their
// messages' extended global ids. The fields are public so that a test can make
// a package malformed on purpose.
class CMessagePackageBuilder
{
public:
    using TEncrypt = std::function<QByteArray(const QByteArray& plainBody)>;

    explicit CMessagePackageBuilder(const QString& creator, const QString& packageID = QStringLiteral("7C19A0"))
        : m_Creator(creator)
        , m_PackageID(packageID)
    {
    }
    ~CMessagePackageBuilder() { qDeleteAll(m_Messages); }
    CMessagePackageBuilder(const CMessagePackageBuilder&) = delete;
    CMessagePackageBuilder& operator=(const CMessagePackageBuilder&) = delete;

    // Wraps the event (the builder takes over the caller's hold) into the next
    // message of the package; an included blob travels with the package.
    AClientMessage* add(AEvent* event, quint8 blobFlag = AClientMessage::C_FLAG_NO_BLOB,
                        const QByteArray& includedBlob = QByteArray())
    {
        AClientMessage* message = AClientMessage::createFromEvent(event, m_PackageID, m_Messages.size() + 1, nullptr);
        IGuardedEmit::releaseConnection(event);
        message->setBlobFlag(blobFlag);
        m_Messages.append(message);
        if (blobFlag == AClientMessage::C_FLAG_INCLUDED_BLOB)
            m_IncludedBlobs.insert(message->getExtendedGlobalID(), includedBlob);
        return message;
    }

    QByteArray plainBody() const
    {
        QByteArray body;
        QDataStream stream(&body, QIODevice::WriteOnly);
        ASerializeFactory codec;
        for (AClientMessage* message : m_Messages) {
            if (message->getRelatedEvent())
                message->getRelatedEvent()->clearLocalIDs();
            codec.serializeToStream(stream, message);
        }
        return body;
    }

    QByteArray build(const TEncrypt& encrypt) const
    {
        QByteArray file;
        QDataStream stream(&file, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_8);
        stream << m_Creator << (m_MessageCount >= 0 ? m_MessageCount : static_cast<qint32>(m_Messages.size()))
               << m_CryptVersion << encrypt(plainBody());
        stream << (m_BlobCount >= 0 ? m_BlobCount : static_cast<qint32>(m_IncludedBlobs.size()));
        // QMap keeps its keys in ascending QString order: the order the reader pairs by.
        for (const QByteArray& blob : m_IncludedBlobs)
            stream << blob;
        return file;
    }

    QString m_Creator;
    QString m_PackageID;
    QString m_CryptVersion = QStringLiteral("VERSION_1000");
    qint32 m_MessageCount = -1;
    qint32 m_BlobCount = -1;
    QList<AClientMessage*> m_Messages;
    QMap<QString, QByteArray> m_IncludedBlobs;
};
