#include "RegServerCom/CSError.h"

#include <cstring>

void CSError::set(int code, const QByteArray& text)
{
    m_Code = code;
    m_Message = text.left(kMaxMessage);
}

void CSError::setFormatted(int code, const char* format, const QByteArray& argument)
{
    QByteArray text(format);
    const int at = text.indexOf("%s");
    if (at >= 0)
        text.replace(at, 2, argument);
    set(code, text);
}

void CSError::setOutOfMemory(const char* name)
{
    if (name)
        setFormatted(-6, "%s: Out of memory", name);
    else
        set(-6, "Out of memory");
}

void CSError::setSystemError(int number)
{
    set(number, QByteArray(std::strerror(number)));
}

void CSError::setSystemErrorWithDetail(int number, const QByteArray& detail)
{
    setSystemError(number);
    appendText(" (" + detail + ")");
}

void CSError::appendText(const QByteArray& text)
{
    m_Message = (m_Message + text).left(kMaxMessage);
}

void CSError::clear()
{
    m_Code = 0;
    m_Message.clear();
}
