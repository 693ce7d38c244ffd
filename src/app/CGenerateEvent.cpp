#include "app/CGenerateEvent.h"

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "dbapi/CDBAPI.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

CGenerateEvent::CGenerateEvent(const QString& name)
    : QObject(nullptr)
    , m_Name(name.isEmpty() ? QStringLiteral("CGenerateEvent") : name)
{
}

CGenerateEvent::~CGenerateEvent() = default;

CDBAPI* CGenerateEvent::database()
{
    if (!m_Database)
        m_Database = std::make_unique<CDBAPI>(m_Name, QString());
    return m_Database.get();
}

bool CGenerateEvent::onUserAction(AEvent* event)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return false;
    }
    event->setCreatorType(AEvent::eCreatorUserInterface);
    try {
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 rowID = 0;
        if (!database()->insertEventIn(event->getSpaceID(), bytes, rowID, 0, event->getCreatorDeviceId().toLatin1(),
                                       1)) {
            KL_CRITICAL << "failed to insert eventin";
            IGuardedEmit::releaseConnection(event);
            return false;
        }
        event->setEventID(rowID);
    } catch (CException* exception) {
        KL_CRITICAL << "failed to insert eventin" << exception->what();
        delete exception;
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    // One hold per receiver; ours is the first of them.
    event->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(event);
    IGuardedEmit::releaseConnection(event);
    return true;
}

void CGenerateEvent::onIgnoreConflict(quint32 spaceID, quint32 fID, QList<quint32> conflictedVersionIDs)
{
    auto* event = new CEventVersionConflictIgnored();
    event->setSpaceID(spaceID);
    event->setLocalFileID(fID);
    event->setConflictedVersionIDs(conflictedVersionIDs);
    // The decision concerns only this device's records: a space unknown to
    // the controller still gets its event, with an empty global space id.
    QString globalSpaceID;
    CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID);
    KL_DEBUG << "globalSpaceID:" << globalSpaceID;
    event->setGlobalSpaceID(globalSpaceID);
    try {
        QByteArray globalFileID;
        database()->getGlobalFileIDByID(spaceID, fID, globalFileID);
        event->setFileGlobalID(QString::fromLatin1(globalFileID.constData()));
    } catch (CException* exception) {
        KL_CRITICAL << "Failed to " << "onIgnoreConflict failed." << exception->what();
        delete exception;
        IGuardedEmit::releaseConnection(event);
        return;
    }
    onUserAction(event);
}
