#include "system/CFolderDecoration.h"

#include <new>

#include "system/linux/CFolderDecoration_Linux.h"

CFolderDecoration::CFolderDecoration()
    : m_Decoration(new (std::nothrow) CFolderDecorationLinux())
{
}

CFolderDecoration::~CFolderDecoration()
{
    delete m_Decoration;
}

bool CFolderDecoration::setDecoration(const QString& folder, int kind)
{
    return m_Decoration && m_Decoration->setDecoration(folder, kind);
}

bool CFolderDecoration::resetDecoration(const QString& folder)
{
    return m_Decoration && m_Decoration->resetDecoration(folder);
}

bool CFolderDecoration::isDecorated(const QString& folder)
{
    return m_Decoration && m_Decoration->isDecorated(folder);
}
