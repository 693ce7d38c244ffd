#pragma once

#include <QObject>
#include <memory>

#include "CTwoClientFixture.h"

// The frame of every two-client test: the server and both clients started
// before the first test function and ended after the last one.
class CTwoClientTestCase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<CTwoClientFixture> m_Fixture;

    // False when the clients do not run: the skip or the failure is reported.
    bool startClients();
    void endClients();

private slots:
    void initTestCase() { startClients(); }
    void cleanupTestCase() { endClients(); }
};
