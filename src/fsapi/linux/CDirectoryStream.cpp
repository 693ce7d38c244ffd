#include "fsapi/linux/CDirectoryStream.h"

#include <cerrno>

CDirectoryStream::CDirectoryStream(const QString& path)
    : m_Directory(::opendir(path.toLocal8Bit().constData()))
    , m_OpenError(m_Directory ? 0 : errno)
{
}

CDirectoryStream::~CDirectoryStream()
{
    if (m_Directory)
        ::closedir(m_Directory);
}

const struct dirent* CDirectoryStream::next()
{
    return m_Directory ? ::readdir(m_Directory) : nullptr;
}
