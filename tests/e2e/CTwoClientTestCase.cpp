#include "CTwoClientTestCase.h"

#include <QtTest>

bool CTwoClientTestCase::startClients()
{
    const QString why = CTwoClientFixture::whyNotRun();
    if (!why.isEmpty()) {
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }
    m_Fixture = std::make_unique<CTwoClientFixture>();
    return QTest::qVerify(m_Fixture->setUp(), "m_Fixture->setUp()", qPrintable(m_Fixture->lastError()), __FILE__, __LINE__);
}

void CTwoClientTestCase::endClients()
{
    if (m_Fixture)
        QTest::qVerify(m_Fixture->tearDown(), "m_Fixture->tearDown()", "a client did not end on shutdown", __FILE__, __LINE__);
    m_Fixture.reset();
}
