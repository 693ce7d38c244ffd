#pragma once

#include <QMainWindow>

// The main window of the Linux desktop. Created hidden; the start shows it
// when it runs interactively.
class CMainFormLinux : public QMainWindow
{
    Q_OBJECT

public:
    static CMainFormLinux* create(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CMainFormLinux() override;

protected:
    CMainFormLinux(QWidget* parent, Qt::WindowFlags flags);
};
