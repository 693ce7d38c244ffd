#include "ReaderWriter/HostServerCom/CHostConfiguration.h"

CHostConfiguration::CHostConfiguration(const QString& protocolName, const QList<quint32>& resultSuccess,
                                       const QList<quint32>& resultFail)
    : m_ProtocolName(protocolName)
    , m_ResultSuccess(resultSuccess)
    , m_ResultFail(resultFail)
{
}

CHostConfiguration::~CHostConfiguration() = default;
