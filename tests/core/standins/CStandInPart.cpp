#include "CStandInPart.h"

#include "CStandInLog.h"

CStandInPart::CStandInPart(const QString& name, QObject* parent)
    : QObject(parent)
{
    setObjectName(name);
}

void CStandInPart::onNewFileSystemScanJob(CFileSystemScanJob*)
{
    CStandInLog::add(objectName() + QStringLiteral(".onNewFileSystemScanJob"));
}

void CStandInPart::onNewArchiveJob(CArchiveJob*)
{
    CStandInLog::add(objectName() + QStringLiteral(".onNewArchiveJob"));
}

void CStandInPart::onNewFSNotification(CFSNotification*)
{
    CStandInLog::add(objectName() + QStringLiteral(".onNewFSNotification"));
}

QString partName(QObject* object)
{
    if (!object)
        return QStringLiteral("null");
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}
