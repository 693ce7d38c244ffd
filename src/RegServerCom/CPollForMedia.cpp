#include "RegServerCom/CPollForMedia.h"

#include "threading/logging/createLogStream.h"

CPollForMedia::CPollForMedia(QObject* parent)
    : CRegServerOperation(parent)
{
}

CPollForMedia::~CPollForMedia() = default;

void CPollForMedia::update()
{
    KL_WARNING << "media update: no registration-server transport in this build";
}
