#pragma once

#include <QString>
#include <QtGlobal>

class QObject;

// The local deletion of one space as the core mediator drives it. Its object
// sends finished(quint32,quint32,QString,QString) once per run,
// progress(quint32,int,int) before each step and stopped(quint32,QString)
// when a run ended early on request; the run itself happens on the deleter's
// own thread.
class ISpaceDeleter
{
public:
    virtual ~ISpaceDeleter() = default;

    virtual QObject* getQObject() = 0;
    virtual void prepareDelete(quint32 spaceID, const QString& spaceName, const QString& globalSpaceID,
                               const QString& spaceRootPath, bool deleteFolder, bool deleteArchive,
                               bool deleteOnServer, bool deleteDBRows) = 0;
    // Any thread: the run ends before its next step. Preparing and starting
    // the same deletion again resumes it, since a step finds done work done.
    virtual void requestStop() = 0;
};
