#include "IniFile/CSpaceCookie.h"

CSpaceCookie::CSpaceCookie()
    : m_Created(QDateTime::currentDateTime())
{
}

CSpaceCookie::~CSpaceCookie() = default;
