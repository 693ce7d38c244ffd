#pragma once

#include "ReaderWriter/HostServerCom/CWebDAV.h"

// The physical protocol of WebDAV depots over https, under key 2.
class CWebDAVS : public CPrototype<CWebDAVS, 2, CWebDAV, AProtocol>
{
    Q_OBJECT

public:
    CWebDAVS();
    CWebDAVS(const CWebDAVS& other);
    ~CWebDAVS() override;
};
