#include "dbapi/CDBTransferDeleteEntry.h"

CDBTransferDeleteEntry::~CDBTransferDeleteEntry() = default;
