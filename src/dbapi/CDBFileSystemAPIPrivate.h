#pragma once

// The private parts of the file-tree object that only its own sources need:
// its working records and the frame of its archiver overloads.

#include <memory>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"

struct CDBFileSystemAPI::TGlobalRow
{
    quint32 id = 0;
    bool isDirectory = false;
    bool isTrashed = false;
    QString path;
    QString name;
    // The full path of a directory: path + name + "/" ("/" for the root).
    QString fullPath() const;
};

enum CDBFileSystemAPI::TDirectoryChange : int
{
    eMoveDirectory,
    eRenameDirectory,
    eMoveAndRenameDirectory
};

template <class TBody>
auto CDBFileSystemAPI::runArchiverChange(QList<AEvent*>& events, TBody&& body) -> decltype(body())
{
    if (!events.isEmpty())
        klThrowAssert("events.isEmpty()", __FILE__, __LINE__);
    try {
        return runInTransaction(m_Connection, [&]() {
            events.clear();
            return body();
        });
    } catch (...) {
        releaseEvents(events);
        throw;
    }
}

template <class TEvent>
TEvent* CDBFileSystemAPI::newArchiverEvent(const QByteArray& creatorID, quint32 spaceID, quint32 localID,
                                           quint32 parentLocalID)
{
    // Held until the fields are in: the global space id is a query that may throw.
    auto event = std::make_unique<TEvent>();
    setArchiverFields(event.get(), creatorID, spaceID, localID, parentLocalID);
    return event.release();
}
