#include "CRecordingJobSynchronizer.h"

#include <QFile>

#include "fsapi/CPathOperations.h"

bool CRecordingJobSynchronizer::exchangeCurrentVersionInFS(
    quint32& /*spaceID*/, const QString& /*globalSpaceID*/, const QString& /*fileGlobalID*/,
    const QString& versionGlobalID, const QString& /*creatorDeviceID*/, bool& delay,
    CBlobConverter::TConvertError& error, const QString& rootPath, const QString& folderPath,
    const QString& fileName, const QByteArray& /*spaceKey*/, const bool& /*compressed*/,
    const QDateTime& /*created*/, const QDateTime& /*versionTime*/, const QDateTime& /*versionInFSTime*/,
    const qint64& /*versionInFSSize*/, bool /*update*/)
{
    m_Exchanges << folderPath + QLatin1Char('|') + fileName + QLatin1Char('|') + versionGlobalID;
    if (m_ExchangeFails) {
        delay = m_ExchangeDelays;
        error = CBlobConverter::TConvertError(4);
        return false;
    }
    // The content takes the placeholder's place.
    const QString folder = CPathOperations::combineDirPath(rootPath, folderPath, false);
    QFile::remove(folder + fileName + QStringLiteral(".korvalune"));
    QFile file(folder + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("content");
    return true;
}
