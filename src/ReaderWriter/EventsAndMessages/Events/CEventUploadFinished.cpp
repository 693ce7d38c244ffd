#include "ReaderWriter/EventsAndMessages/Events/CEventUploadFinished.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUploadFinished::CEventUploadFinished(QObject* parent)
    : CEventDownloadFinished(parent)
{
}

CEventUploadFinished::CEventUploadFinished(const CEventUploadFinished& other)
    : CEventDownloadFinished(other)
{
}

CEventUploadFinished* CEventUploadFinished::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUploadFinished(*this);
}
