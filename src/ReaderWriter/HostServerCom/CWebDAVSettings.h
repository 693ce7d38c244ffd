#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "ReaderWriter/HostServerCom/CHostConfiguration.h"

// The white-list record of one WebDAV host: per protocol whether upload
// progress is reported, whether an upload may overwrite, whether an upload
// is checked with HEAD; per request keyword the expected result codes.
class CWebDAVSettings
{
public:
    CWebDAVSettings() = default;
    CWebDAVSettings(const CWebDAVSettings& other) = default;
    CWebDAVSettings& operator=(const CWebDAVSettings& other) = default;
    virtual ~CWebDAVSettings();

    QHash<QString, QList<CHostConfiguration>> m_Requests;
    QHash<QString, bool> m_ProgressEnabled;
    QHash<QString, bool> m_UploadOverwriteEnabled;
    QHash<QString, bool> m_VerificationWithHead;
};
