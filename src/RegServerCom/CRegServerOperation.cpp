#include "RegServerCom/CRegServerOperation.h"

CRegServerOperation::CRegServerOperation(QObject* parent)
    : QObject(parent)
{
}

CRegServerOperation::~CRegServerOperation() = default;

void CRegServerOperation::abort()
{
    m_Running = false;
}
