#pragma once

#include <QString>

// Folder icons on Linux for both common desktops at once: a ".directory" entry
// in the folder for KDE, the metadata attribute "metadata::custom-icon" set
// and read with the desktop programs gvfs-set-attribute and gvfs-info for GNOME.
class CFolderDecorationLinux
{
public:
    CFolderDecorationLinux() = default;
    virtual ~CFolderDecorationLinux() = default;

    bool setDecoration(const QString& folder, int kind);
    bool resetDecoration(const QString& folder);
    bool isDecorated(const QString& folder);

    bool setKdeDecoration(const QString& folder, const QString& icon);
    bool resetKdeDecoration(const QString& folder);
    bool setGnomeDecoration(const QString& folder, const QString& icon);
    bool resetGnomeDecoration(const QString& folder);
    bool hasGnomeDecoration(const QString& folder);
    bool hasKdeDecoration(const QString& folder);

    // The icon file of a kind; empty for a kind outside 1 to 4.
    static QString iconForKind(int kind);

    // How long each desktop program may run: gvfs-info past it counts as not
    // decorated (30000 ms unless a test makes it shorter).
    void setProgramTimeout(int milliseconds) { m_ProgramTimeout = milliseconds; }

private:
    static QString withSlash(const QString& folder);

    int m_ProgramTimeout = 30000;
};
