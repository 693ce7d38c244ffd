#pragma once

#include <QString>

class CFolderDecorationLinux;

// The icon of a space folder in the desktop's file manager: kinds 1 and 4 the
// space icon, 2 the read-only space icon, 3 the metadata-only space icon.
class CFolderDecoration
{
public:
    CFolderDecoration();
    virtual ~CFolderDecoration();
    CFolderDecoration(const CFolderDecoration&) = delete;
    CFolderDecoration& operator=(const CFolderDecoration&) = delete;

    bool setDecoration(const QString& folder, int kind);
    bool resetDecoration(const QString& folder);
    bool isDecorated(const QString& folder);

private:
    CFolderDecorationLinux* m_Decoration;
};
