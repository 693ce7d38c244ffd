#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

// A space folder with its exchange folders, a folder outside it, and the
// changes the tests make to them: "touch a", "write a", "mkdir a/b",
// "mv a b", "rm a", "rmtree a", "link target linkName". A path beginning
// with "@outside/" lies outside the space, "@in/" and "@out/" in the
// synchronizer's incoming and outgoing exchange folders.
class CSpaceFolder
{
public:
    CSpaceFolder()
    {
        QDir(m_Root.path()).mkpath(QStringLiteral("space/.korvalune/.xchgIn"));
        QDir(m_Root.path()).mkpath(QStringLiteral("space/.korvalune/.xchgOut"));
        QDir(m_Root.path()).mkpath(QStringLiteral("outside"));
    }

    // The space folder with a trailing "/".
    QString path() const { return m_Root.path() + QStringLiteral("/space/"); }

    QString absolute(const QString& path) const
    {
        if (path.startsWith(QLatin1String("@outside/")))
            return m_Root.path() + QStringLiteral("/outside/") + path.mid(9);
        if (path.startsWith(QLatin1String("@in/")))
            return this->path() + QStringLiteral(".korvalune/.xchgIn/") + path.mid(4);
        if (path.startsWith(QLatin1String("@out/")))
            return this->path() + QStringLiteral(".korvalune/.xchgOut/") + path.mid(5);
        return this->path() + path;
    }

    // Entries ending with "/" are folders, the others files with some bytes.
    bool make(const QStringList& entries) const
    {
        for (const QString& entry : entries) {
            const QString target = absolute(entry);
            if (entry.endsWith(QLatin1Char('/'))) {
                if (!QDir().mkpath(target))
                    return false;
                continue;
            }
            QDir().mkpath(QFileInfo(target).path());
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write("content") < 0)
                return false;
        }
        return true;
    }

    bool apply(const QString& step) const
    {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString op = parts.at(0);
        const QString first = absolute(parts.value(1));
        const QString second = absolute(parts.value(2));
        if (op == QLatin1String("touch")) {
            QFile file(first);
            return file.open(QIODevice::WriteOnly);
        }
        if (op == QLatin1String("write")) {
            QFile file(first);
            return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write("more") == 4;
        }
        if (op == QLatin1String("mkdir"))
            return QDir().mkpath(first);
        if (op == QLatin1String("mv"))
            return std::rename(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()) == 0;
        if (op == QLatin1String("rm"))
            return QFile::remove(first);
        if (op == QLatin1String("rmtree"))
            return QDir(first).removeRecursively();
        if (op == QLatin1String("link"))
            return QFile::link(absolute(parts.value(1)), second);
        return false;
    }

private:
    QTemporaryDir m_Root;
};
