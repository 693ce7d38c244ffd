#pragma once

#include <QList>
#include <QString>

// What one kind of request of one protocol is expected to answer on a
// white-listed WebDAV host: the result codes of success and of failure.
class CHostConfiguration
{
public:
    CHostConfiguration() = default;
    CHostConfiguration(const QString& protocolName, const QList<quint32>& resultSuccess,
                       const QList<quint32>& resultFail);
    CHostConfiguration(const CHostConfiguration& other) = default;
    CHostConfiguration& operator=(const CHostConfiguration& other) = default;
    virtual ~CHostConfiguration();

    QString m_ProtocolName;
    QList<quint32> m_ResultSuccess;
    QList<quint32> m_ResultFail;
};
