#pragma once

#include <QStringList>

#include "synchronizer/CFSJobSynchronizer.h"

// The job object of these tests: the content exchange records its call and
// writes a small file in place, or fails as told.
class CRecordingJobSynchronizer : public CFSJobSynchronizer
{
public:
    using CFSJobSynchronizer::CFSJobSynchronizer;

    bool exchangeCurrentVersionInFS(quint32& spaceID, const QString& globalSpaceID, const QString& fileGlobalID,
                                    const QString& versionGlobalID, const QString& creatorDeviceID, bool& delay,
                                    CBlobConverter::TConvertError& error, const QString& rootPath,
                                    const QString& folderPath, const QString& fileName, const QByteArray& spaceKey,
                                    const bool& compressed, const QDateTime& created, const QDateTime& versionTime,
                                    const QDateTime& versionInFSTime, const qint64& versionInFSSize,
                                    bool update) override;

    // "folder|name|versionGlobalID" per call.
    QStringList m_Exchanges;
    bool m_ExchangeFails = false;
    bool m_ExchangeDelays = false;
};
