#include "ReaderWriter/DownloadTransfer/CMessagePackageReader.h"

#include <QRegularExpression>

#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CDeserializeException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

const QString CMessagePackageReader::kCryptVersion = QStringLiteral("VERSION_1000");

CMessagePackageReader::CMessagePackageReader(quint32 spaceID, TDecrypt decrypt, TKeepGoing keepGoing)
    : m_SpaceID(spaceID)
    , m_Decrypt(std::move(decrypt))
    , m_KeepGoing(std::move(keepGoing))
{
}

CMessagePackageReader::~CMessagePackageReader()
{
    qDeleteAll(m_Messages);
}

bool CMessagePackageReader::isVersionOfPackageForm(const QString& cryptVersion)
{
    static const QRegularExpression form(QStringLiteral("^VERSION_[0-9]{1,9}$"));
    return form.match(cryptVersion).hasMatch();
}

int CMessagePackageReader::readMessages(QDataStream& file)
{
    ASerializeFactory::prepareStream(file);
    qint32 messageCount = 0;
    QString cryptVersion;
    file >> m_Creator >> messageCount >> cryptVersion;
    // A stream goes on reading after a failed field, so garbage past a cut or an
    // error page saved as the package would read as some other version: only a
    // header read whole that names a version of the package form is one.
    const bool headerWhole = file.status() == QDataStream::Ok;
    if (cryptVersion != kCryptVersion || !headerWhole || messageCount < 0) {
        KL_CRITICAL << "invalid DataStream. cryptVersion:" << cryptVersion << "creator:" << m_Creator
                    << "msgCount:" << messageCount << "spaceID:" << m_SpaceID;
        const bool empty = cryptVersion.isEmpty() && m_Creator.isEmpty() && messageCount == 0;
        if (!empty && headerWhole && cryptVersion != kCryptVersion && isVersionOfPackageForm(cryptVersion)) {
            m_NeedsNewerReader = true;
            return eKept;
        }
        KL_CRITICAL << "Damaged Message --> Skipping";
        // An empty or unreadable file: its blob section is inconsistent as well,
        // which drops it.
        return empty ? eRead : eDamaged;
    }
    QByteArray body;
    file >> body;
    if (file.status() != QDataStream::Ok) {
        KL_CRITICAL << "message body cut short:" << body.size() << "bytes read, spaceID:" << m_SpaceID;
        KL_CRITICAL << "Damaged Message --> Skipping";
        return eDamaged;
    }
    QByteArray plainBody;
    if (!m_Decrypt(body, plainBody)) {
        KL_CRITICAL << "failed to decrypt messages ...";
        return eKept;
    }
    QDataStream bodyStream(plainBody);
    if (!readBodyMessages(bodyStream, messageCount)) {
        KL_CRITICAL << "error restoring message packet ...";
        return m_NeedsNewerReader ? eKept : eDamaged;
    }
    if (m_Stopped)
        return eStopped;
    m_IncludedBlobIDs.sort(Qt::CaseSensitive);
    return eRead;
}

bool CMessagePackageReader::readBodyMessages(QDataStream& body, qint32 count)
{
    ASerializeFactory codec;
    while (count > 0) {
        if (!m_KeepGoing()) {
            m_Stopped = true;
            return true;
        }
        --count;
        ISerializable* object = nullptr;
        bool damaged = false;
        catchAndLog(CFailureLog("processRestoreMessages failed.").describedAfterBreak(), [&] {
            try {
                object = codec.getClassInstance(body);
            } catch (Exceptions::CDeserializeException* exception) {
                // A body that ends inside an object is damaged (its message count is
                // wrong), whatever the bytes read past its end claim to be.
                m_NeedsNewerReader = exception->isNewerFormat() && body.status() == QDataStream::Ok;
                KL_CRITICAL << exception->what();
                delete exception;
                damaged = true;
            }
        });
        if (damaged)
            return false;
        if (!object) {
            KL_CRITICAL << "Failed to deserialize message";
            return false;
        }
        AClientMessage* message = dynamic_cast<AClientMessage*>(object);
        if (!message) {
            KL_CRITICAL << "Failed to cast message";
            ASerializeFactory::disposeObject(object);
            return false;
        }
        if (!message->getRelatedEvent()) {
            KL_CRITICAL << "no relatedEvent" << QStringLiteral("\"%1\"").arg(message->getExtendedGlobalID());
            delete message;
            return false;
        }
        message->getRelatedEvent()->setSpaceID(m_SpaceID);
        message->setRelatedSpace(m_SpaceID);
        m_Messages.append(message);
        if (message->getBlobFlag() == AClientMessage::C_FLAG_INCLUDED_BLOB) {
            const QString id = message->getExtendedGlobalID();
            if (m_IncludedBlobIDs.contains(id)) {
                KL_CRITICAL << "same global id twice in a packet." << QStringLiteral("\"%1\"").arg(id)
                            << QStringLiteral("(%1)").arg(m_IncludedBlobIDs.join(QStringLiteral(", ")));
            } else {
                m_IncludedBlobIDs.append(id);
            }
        }
    }
    return true;
}

int CMessagePackageReader::readBlobs(QDataStream& file, const QString& fileName, quint32 rowID)
{
    if (!m_KeepGoing())
        return eStopped;
    qint32 blobCount = 0;
    file >> blobCount;
    QList<QByteArray> blobs;
    while (blobs.size() < blobCount && !file.atEnd() && file.status() == QDataStream::Ok) {
        if (!m_KeepGoing())
            return eStopped;
        QByteArray blob;
        file >> blob;
        if (file.status() != QDataStream::Ok)
            break;
        blobs.append(blob);
    }
    // A count that the section does not hold, or ids without blobs, drop the
    // package: reading the same bytes again would fail the same way.
    if (blobCount != blobs.size() || blobCount != m_IncludedBlobIDs.size() || file.status() != QDataStream::Ok) {
        if (file.status() == QDataStream::ReadCorruptData) {
            KL_CRITICAL << "Different filecount in Message or corrupt stream! removing msgDBEntry: " << fileName << rowID
                        << "corrupted";
        } else {
            KL_CRITICAL << "Different filecount in Message or corrupt stream! removing msgDBEntry: " << fileName
                        << rowID;
        }
        return eDropped;
    }
    for (const QString& id : qAsConst(m_IncludedBlobIDs))
        m_Blobs.insert(id, blobs.takeFirst());
    return eRead;
}
