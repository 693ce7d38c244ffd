#include <QtTest>

#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/ALogicalProtocol.h"
#include "ReaderWriter/HostServerCom/AProtocol.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CBlob.h"
#include "ReaderWriter/HostServerCom/CDAV.h"
#include "ReaderWriter/HostServerCom/CHttp.h"
#include "ReaderWriter/HostServerCom/CKL1.h"
#include "ReaderWriter/HostServerCom/CKL2.h"
#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CLogMessage.h"
#include "ReaderWriter/HostServerCom/CLogPart.h"
#include "ReaderWriter/HostServerCom/CPrototype.h"
#include "ReaderWriter/HostServerCom/CWebDAV.h"
#include "ReaderWriter/HostServerCom/CWebDAVS.h"
#include "threading/exceptions/CException.h"

namespace
{
// A root and a class of the test's own, so that the program's factories
// stay as the program registered them.
class ATestRoot : public APrototypeBase
{
};

class CTestThing : public CPrototype<CTestThing, 5, ATestRoot, ATestRoot>
{
public:
    static inline int s_Initializations = 0;
    static inline bool s_Succeeds = true;
    bool initialize() override
    {
        ++s_Initializations;
        return s_Succeeds;
    }
    void doCleanup() override {}
};

using TTestFactory = CPrototypeFactory<ATestRoot, false>;

QString thrownText(const std::function<void()>& call)
{
    try {
        call();
    } catch (CException* exception) {
        const QString text = QString::fromUtf8(exception->what());
        delete exception;
        return text;
    }
    return QString();
}
} // namespace

// Objects made by number: every concrete class is registered under its key
// by its own source, and newInstance hands out fresh, initialised objects.
class tst_CPrototypeFactory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path())); }

    void everyClassIsRegisteredUnderItsKey()
    {
        auto* objects = CPrototypeFactory<ATransferObject, false>::instance();
        auto* physical = CPrototypeFactory<AProtocol, false>::instance();
        auto* logical = CPrototypeFactory<ALogicalProtocol, false>::instance();
        const QList<QPair<QObject*, const QMetaObject*>> made = {
            {objects->newInstance(0), &CBlob::staticMetaObject},
            {objects->newInstance(1), &CLogPart::staticMetaObject},
            {objects->newInstance(2), &CLogMessage::staticMetaObject},
            {objects->newInstance(3), &CKL2Message::staticMetaObject},
            {physical->newInstance(0), &CHttp::staticMetaObject},
            {physical->newInstance(1), &CWebDAV::staticMetaObject},
            {physical->newInstance(2), &CWebDAVS::staticMetaObject},
            {logical->newInstance(0), &CKL1::staticMetaObject},
            {logical->newInstance(1), &CKL2::staticMetaObject},
            {logical->newInstance(2), &CDAV::staticMetaObject},
        };
        for (const auto& entry : made) {
            QVERIFY(entry.first);
            QCOMPARE(QString::fromLatin1(entry.first->metaObject()->className()),
                     QString::fromLatin1(entry.second->className()));
            delete entry.first;
        }
        ATransferObject* kl2Message = objects->newInstance(3);
        QCOMPARE(kl2Message->getKey(), 3);
        QVERIFY(kl2Message->isInitialized());
        delete kl2Message;
    }

    void instancesAreFreshAndDistinct()
    {
        auto* objects = CPrototypeFactory<ATransferObject, false>::instance();
        ATransferObject* first = objects->newInstance(0);
        ATransferObject* second = objects->newInstance(0);
        QVERIFY(first && second && first != second);
        QVERIFY(first->isInitialized() && second->isInitialized());
        first->init(5, QStringLiteral("/tmp/a"), 9);
        QCOMPARE(second->getPosition(), qint64(0));
        QCOMPARE(second->getFilePath(), QString());
        delete first;
        delete second;
    }

    void anUnknownKeyGivesNull()
    {
        CMessageCapture capture;
        QVERIFY(!(CPrototypeFactory<ATransferObject, false>::instance()->newInstance(4)));
        QVERIFY(capture.contains(QStringLiteral("ASSERT: \"false\"")));
    }

    void registrationMistakesThrow()
    {
        TTestFactory* factory = TTestFactory::instance();
        QVERIFY(factory->registerPrototype(5, new CTestThing()));
        QVERIFY(thrownText([&] { factory->registerPrototype(5, new CTestThing()); })
                    .contains(QLatin1String("!m_Prototypes.contains(key)")));
        QVERIFY(thrownText([&] { factory->registerPrototype(6, nullptr); }).contains(QLatin1String("\"prototype\"")));
        QVERIFY(factory->unregisterPrototype(5));
        QVERIFY(thrownText([&] { factory->unregisterPrototype(5); }).contains(QLatin1String("m_Prototypes.contains(key)")));
    }

    void aFailedSetUpIsReportedAndTriedAgain()
    {
        TTestFactory* factory = TTestFactory::instance();
        QVERIFY(factory->registerPrototype(5, new CTestThing()));
        CTestThing::s_Succeeds = false;
        CTestThing::s_Initializations = 0;
        CMessageCapture capture;
        ATestRoot* thing = factory->newInstance(5);
        QVERIFY(thing);
        QVERIFY(!thing->isInitialized());
        QVERIFY(capture.contains(QStringLiteral("newInstance->isInitialized()")));
        CTestThing::s_Succeeds = true;
        thing->ensureInitialized();
        QVERIFY(thing->isInitialized());
        thing->ensureInitialized();
        QCOMPARE(CTestThing::s_Initializations, 2);
        QCOMPARE(thing->getKey(), 5);
        ATestRoot* copy = static_cast<ATestRoot*>(thing->clone());
        QVERIFY(copy->isInitialized());
        delete copy;
        delete thing;
        QVERIFY(factory->unregisterPrototype(5));
    }
};

QTEST_GUILESS_MAIN(tst_CPrototypeFactory)
#include "tst_CPrototypeFactory.moc"
