#pragma once

#include <QByteArray>
#include <QString>

// The files the end-to-end tests put into a client's folder: reproducible
// contents from a seed, and the tree of 100 files in 10 folders.
class CE2EFiles
{
public:
    static constexpr int kFolders = 10;
    static constexpr int kFilesPerFolder = 10;

    // Makes the parent folders as a user's program would.
    static bool write(const QString& path, const QByteArray& bytes);
    static bool move(const QString& from, const QString& to);
    static QByteArray contentOf(quint32 seed, qint64 size);

    // The tree lies in a folder of the given name; from 0 B to 20 MB.
    static QString folderName(const QString& tree, int folder);
    static QString fileName(const QString& tree, int folder, int file);
    static qint64 sizeOf(int folder, int file);
    static bool makeTree(const QString& root, const QString& tree, quint32 seed);
    // Edits 10 files (two in each of folders 0-4), renames 5 in place (file 4
    // of folders 0-4), moves 5 into another folder (file 5 of folders 4-8
    // into folders 0-4), deletes 5 files (file 6 of folders 4-8) and folder 9
    // with its content.
    static bool changeTree(const QString& root, const QString& tree, quint32 seed);
};
