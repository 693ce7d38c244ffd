#include "gui/forms/CMainFormLinux.h"

CMainFormLinux* CMainFormLinux::create(QWidget* parent, Qt::WindowFlags flags)
{
    return new CMainFormLinux(parent, flags);
}

CMainFormLinux::CMainFormLinux(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    setWindowTitle(QStringLiteral("Korvalune"));
    setObjectName(QStringLiteral("CMainFormLinux"));
    resize(800, 600);
}

CMainFormLinux::~CMainFormLinux() = default;
