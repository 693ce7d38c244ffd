#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"

CWebDAVServerTransferData::CWebDAVServerTransferData(const QByteArray& content, const QByteArray& length)
    : m_Content(content)
    , m_Length(length)
{
}

CWebDAVServerTransferData::~CWebDAVServerTransferData() = default;

CWebDAVServerTransferData* CWebDAVServerTransferData::clone() const
{
    return new CWebDAVServerTransferData(*this);
}
