#include "ReaderWriter/HostServerCom/CWebDAVSettings.h"

CWebDAVSettings::~CWebDAVSettings() = default;
