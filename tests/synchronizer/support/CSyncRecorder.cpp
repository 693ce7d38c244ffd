#include "CSyncRecorder.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"

void CSyncRecorder::attach(CSynchronizer* queue, CFSJobSynchronizer* job)
{
    connect(queue, &CSynchronizer::busy, this,
            [this](quint32 type, quint32 space) { add(QStringLiteral("busy:%1:%2").arg(type).arg(space)); },
            Qt::DirectConnection);
    connect(queue, &CSynchronizer::ready, this,
            [this](quint32 type, quint32 space) { add(QStringLiteral("ready:%1:%2").arg(type).arg(space)); },
            Qt::DirectConnection);
    for (auto status : {&CSynchronizer::startingUp, &CSynchronizer::started, &CSynchronizer::shuttingDown,
                        &CSynchronizer::shutDown}) {
        const QString name = status == &CSynchronizer::startingUp ? QStringLiteral("startingUp")
                             : status == &CSynchronizer::started  ? QStringLiteral("started")
                             : status == &CSynchronizer::shuttingDown ? QStringLiteral("shuttingDown")
                                                                      : QStringLiteral("shutDown");
        connect(queue, status, this,
                [this, name](quint32 type, quint32 space) { add(QStringLiteral("%1:%2:%3").arg(name).arg(type).arg(space)); },
                Qt::DirectConnection);
    }
    connect(job, &CFSJobSynchronizer::newHistoryEvent, this,
            [this](AEvent* event) {
                const auto* error = dynamic_cast<const CEventsError*>(event);
                add(QStringLiteral("history:%1:%2").arg(event->getClassType()).arg(error ? error->getErrorText() : QString()));
                IGuardedEmit::releaseConnection(event);
            },
            Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::newEvent, this,
            [this](AEvent* event) {
                add(QStringLiteral("newEvent:%1:%2:%3")
                        .arg(event->getClassType())
                        .arg(event->getCreatorType())
                        .arg(event->getEventID()));
                IGuardedEmit::releaseConnection(event);
            },
            Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::fileEventSkipped, this,
            [this](quint32 space, quint32 id, quint8 code, QString, QString, CBlobConverter::TConvertError error) {
                add(QStringLiteral("skipped:%1:%2:%3:%4").arg(space).arg(id).arg(code).arg(int(error)));
            },
            Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::fileEventDelayed, this,
            [this](quint32 space, quint32 id, quint8 code, QString, QString, CBlobConverter::TConvertError error) {
                add(QStringLiteral("delayed:%1:%2:%3:%4").arg(space).arg(id).arg(code).arg(int(error)));
            },
            Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::blobExchangeDelayed, this,
            [this](quint32 space, quint32 id, quint8 code, QString, QString, CBlobConverter::TConvertError) {
                add(QStringLiteral("blobDelayed:%1:%2:%3").arg(space).arg(id).arg(code));
            },
            Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::eventOutStarted, this,
            [this](quint32 code) { add(QStringLiteral("eventOutStarted:%1").arg(code)); }, Qt::DirectConnection);
    connect(job, &CFSJobSynchronizer::eventInFinished, this,
            [this](quint32 code) { add(QStringLiteral("eventInFinished:%1").arg(code)); }, Qt::DirectConnection);
}

void CSyncRecorder::add(const QString& entry)
{
    QMutexLocker lock(&m_Mutex);
    m_Entries << entry;
}

QStringList CSyncRecorder::entries() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Entries;
}

QStringList CSyncRecorder::entries(const QString& prefix) const
{
    QMutexLocker lock(&m_Mutex);
    QStringList result;
    for (const QString& entry : m_Entries) {
        if (entry.startsWith(prefix))
            result << entry;
    }
    return result;
}

void CSyncRecorder::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_Entries.clear();
}
