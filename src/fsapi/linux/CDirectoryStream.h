#pragma once

#include <QString>
#include <dirent.h>

// One open directory stream, closed on every way out of the walk that opened it.
class CDirectoryStream
{
public:
    explicit CDirectoryStream(const QString& path);
    ~CDirectoryStream();
    CDirectoryStream(const CDirectoryStream&) = delete;
    CDirectoryStream& operator=(const CDirectoryStream&) = delete;

    bool isOpen() const { return m_Directory != nullptr; }
    // The error number of a failed opendir, 0 when it opened.
    int openError() const { return m_OpenError; }
    // The next entry in readdir order, or nullptr at the end.
    const struct dirent* next();

private:
    DIR* m_Directory;
    int m_OpenError;
};
