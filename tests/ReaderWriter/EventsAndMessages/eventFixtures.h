#pragma once

#include <QDateTime>
#include <QString>

#include "CGoldenBytes.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsUser.h"

// Every fixture event carries the same common, file and member values, so that
// their expected bytes can be written once from the field tables.
namespace eventFixtures
{
inline QDateTime sampleTime()
{
    return QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
}

inline void fillCommon(AEvent* event)
{
    event->setSpaceID(5);
    event->setEventID(6);
    event->setEventTimeStamp(sampleTime());
    event->setCreatorDeviceId(QStringLiteral("DEV"));
    event->setGlobalSpaceID(QStringLiteral("GS"));
    event->setUserId(QStringLiteral("U"));
    event->setCreatorType(AEvent::eCreatorArchiver);
}

inline CGoldenBytes& commonPart(CGoldenBytes& bytes)
{
    return bytes.nullObject()
        .u32(5)
        .u32(6)
        .i32(0)
        .sampleTime()
        .str(QStringLiteral("DEV"))
        .str(QStringLiteral("GS"))
        .str(QStringLiteral("U"))
        .i32(AEvent::eCreatorArchiver);
}

inline void fillFile(CEventsFile* event)
{
    fillCommon(event);
    event->setLocalID(11);
    event->setFileId(QStringLiteral("F"));
    event->setParentId(QStringLiteral("P"));
    event->setParentLocalID(12);
}

inline CGoldenBytes& filePart(CGoldenBytes& bytes)
{
    return commonPart(bytes).u32(11).str(QStringLiteral("F")).str(QStringLiteral("P")).u32(12);
}

inline void fillUser(CEventsUser* event)
{
    fillCommon(event);
    event->setLocalUserID(21);
    event->setUserName(QStringLiteral("un"));
    event->setRegServerName(QStringLiteral("rs"));
    event->setGlobalUserId(QStringLiteral("gu"));
    event->setGlobalDeviceId(QStringLiteral("gd"));
    event->setRegServerUserId(22);
    event->setRegServerDeviceId(23);
}

inline CGoldenBytes& userPart(CGoldenBytes& bytes)
{
    return commonPart(bytes)
        .i32(21)
        .str(QStringLiteral("un"))
        .str(QStringLiteral("rs"))
        .str(QStringLiteral("gu"))
        .str(QStringLiteral("gd"))
        .i32(22)
        .i32(23);
}
} // namespace eventFixtures
