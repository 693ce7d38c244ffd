#pragma once

#include <QString>
#include <QtGlobal>

// One message file waiting in the message-download queue (a tbl_transferin row).
class CDBTransferInInfo
{
public:
    quint32 m_ID = 0;
    quint32 m_SpaceID = 0;
    // Not filled by the queue read.
    quint32 m_Reserved = 0;
    QString m_File;
};
