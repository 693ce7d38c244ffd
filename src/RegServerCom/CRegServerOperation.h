#pragma once

#include <QObject>

// One kind of request to the registration server, run in the thread of its
// owner. This build has no transport: a request is answered at once, in a
// later turn of the event loop, as one the server did not serve.
class CRegServerOperation : public QObject
{
    Q_OBJECT

public:
    explicit CRegServerOperation(QObject* parent = nullptr);
    ~CRegServerOperation() override;

    // Aborts the running request; nothing happens when none runs.
    virtual void abort();
    bool isRunning() const { return m_Running; }

protected:
    bool m_Running = false;
};
