#include "ReaderWriter/HostServerCom/CWebDAVS.h"

KL_REGISTER_PROTOTYPE(CWebDAVS)

CWebDAVS::CWebDAVS() = default;

CWebDAVS::CWebDAVS(const CWebDAVS& other)
    : CPrototype<CWebDAVS, 2, CWebDAV, AProtocol>(other)
{
}

CWebDAVS::~CWebDAVS() = default;
