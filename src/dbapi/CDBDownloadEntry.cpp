#include "dbapi/CDBDownloadEntry.h"

CDBDownloadEntry::~CDBDownloadEntry() = default;
