#include "CE2EFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>

bool CE2EFiles::write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool CE2EFiles::move(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QDir().rename(from, to);
}

QByteArray CE2EFiles::contentOf(quint32 seed, qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; i += 4) {
        const quint32 value = generator.generate();
        std::memcpy(bytes.data() + i, &value, size_t(qMin<qint64>(4, size - i)));
    }
    return bytes;
}

QString CE2EFiles::folderName(const QString& tree, int folder)
{
    return QStringLiteral("%1/folder%2").arg(tree).arg(folder);
}

QString CE2EFiles::fileName(const QString& tree, int folder, int file)
{
    return QStringLiteral("%1/file%2-%3.bin").arg(folderName(tree, folder)).arg(folder).arg(file);
}

// Most files small, one per folder of a few hundred KB, three of 20 MB, so
// that small and large transfers both take part.
qint64 CE2EFiles::sizeOf(int folder, int file)
{
    if (folder == 0 && file == 0)
        return 0;
    if (file == 9 && folder % 4 == 1)
        return 20 * 1024 * 1024;
    if (file == 8)
        return 300 * 1024 + folder;
    return (folder * 10 + file) * 97;
}

bool CE2EFiles::makeTree(const QString& root, const QString& tree, quint32 seed)
{
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) {
            if (!write(root + fileName(tree, folder, file), contentOf(seed + quint32(folder * 100 + file), sizeOf(folder, file))))
                return false;
        }
    }
    return true;
}

bool CE2EFiles::changeTree(const QString& root, const QString& tree, quint32 seed)
{
    bool ok = true;
    for (int folder = 0; folder < 5; ++folder) {
        for (int file : {0, 1})
            ok = ok && write(root + fileName(tree, folder, file), contentOf(seed + quint32(folder * 10 + file), 1000 + folder));
    }
    for (int folder = 0; folder < 5; ++folder) {
        const QString from = root + fileName(tree, folder, 4);
        ok = ok && move(from, from + QStringLiteral(".renamed"));
    }
    for (int folder = 4; folder < 9; ++folder)
        ok = ok && move(root + fileName(tree, folder, 5), root + folderName(tree, folder - 4) + QStringLiteral("/moved%1.bin").arg(folder));
    for (int folder = 4; folder < 9; ++folder)
        ok = ok && QFile::remove(root + fileName(tree, folder, 6));
    ok = ok && QDir(root + folderName(tree, 9)).removeRecursively();
    return ok;
}
