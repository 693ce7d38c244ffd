#pragma once

#include <QEvent>
#include <QObject>

// Posted at low priority once the start-up sequence is done, so that the core
// starts only after everything the sequence queued at normal priority.
class CStartUpEvent : public QEvent
{
public:
    static constexpr int kType = 5757;

    CStartUpEvent();
    ~CStartUpEvent() override;
};

// Turns the start-up event into a signal.
class CStartUpEventListener : public QObject
{
    Q_OBJECT

public:
    explicit CStartUpEventListener(QObject* parent = nullptr);
    ~CStartUpEventListener() override;

    bool event(QEvent* event) override;

signals:
    void receivedStartUpEvent();
};
