#include "ReaderWriter/ReaderWriter/CLogSpaceEntry.h"

CLogSpaceEntry::CLogSpaceEntry(quint32 spaceID, const QString& logPosition, const CTransferUrl2& transferURL)
    : m_SpaceID(spaceID)
    , m_LogPosition(logPosition)
    , m_TransferURL(transferURL)
{
}

CLogSpaceEntry::~CLogSpaceEntry() = default;
