#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <sys/stat.h>

#include "threading/exceptions/CException.h"

// Small fixtures on the real disk for the file-system tests.
namespace fsTestFiles
{
inline bool write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

inline QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool exists(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

inline bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline quint64 inode(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// Runs the body and gives the class name and message of what it threw, or
// "none".
template <class TBody>
QString thrown(TBody body)
{
    try {
        body();
    } catch (CException* exception) {
        const QString text = QString::fromLatin1(exception->getClassName()) + QStringLiteral(": ")
                             + QString::fromLatin1(exception->getDetails());
        delete exception;
        return text;
    }
    return QStringLiteral("none");
}
} // namespace fsTestFiles
