#include <QtTest>

#include "CMessageCapture.h"
#include "clipsInterface/CClipsEnvironment.h"

namespace
{
// What the hooks received, as text.
QStringList s_Reports;

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QStringLiteral("null");
}

void onFactState(FactState* state)
{
    s_Reports << QStringLiteral("%1 state:%2 space:%3 ids:%4/%5 %6/%7 path:%8 name:%9 newPath:%10 newName:%11")
                     .arg(state->isDir ? "dir" : "file")
                     .arg(state->state)
                     .arg(state->spaceID)
                     .arg(state->fsIDh)
                     .arg(state->fsIDl)
                     .arg(state->newFsIDh)
                     .arg(state->newFsIDl)
                     .arg(text(state->path), text(state->name), text(state->newPath), text(state->newName));
}

void onSpaceToSpace(SpaceToSpaceState* state)
{
    s_Reports << QStringLiteral("sts %1 %2 flag:%3")
                     .arg(text(static_cast<const char*>(state->value1)))
                     .arg(state->integer1)
                     .arg(state->flag);
}

// The positions the walk reads: six flags, the space, four ids, then texts.
// A slot without a value holds the symbol nil; a slot the template lacks
// leaves its field null.
const char* const kConstructs = R"(
(deftemplate file (slot c) (slot cm) (slot m) (slot r) (slot rn) (slot mv) (slot space)
  (slot nh) (slot nl) (slot h) (slot l) (slot newPath) (slot newName) (slot path) (slot name))
(deftemplate dir (slot c) (slot cm) (slot m) (slot r) (slot rn) (slot mv) (slot space)
  (slot nh) (slot nl) (slot h) (slot l) (slot newPath) (slot path))
(deftemplate File (slot c))
(deftemplate sts (slot a) (slot b) (slot c) (slot d) (slot e) (slot flag) (slot i1) (slot i2) (slot i3) (slot i4))
(deftemplate sts11 (slot a))
(deftemplate wide (slot a) (slot b))
(defclass Thing (is-a USER) (role concrete) (slot n (create-accessor read-write)))
(defrule thing-to-file (object (is-a Thing) (n ?n)) =>
  (assert (file (c TRUE) (m FALSE) (space ?n) (path "/from/") (name "rule"))))
)";
} // namespace

class tst_CClipsEnvironment : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;

    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(m_Folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return file.fileName();
    }

    // An environment with the test constructs loaded and reset.
    void prepare(CClipsEnvironment& environment)
    {
        QVERIFY(environment.load(writeFile(QStringLiteral("constructs.clp"), kConstructs)));
        environment.reset();
        environment.setFactStateCallbacks(&onFactState, &onSpaceToSpace);
        s_Reports.clear();
    }

private slots:
    void settingsAfterConstruction()
    {
        CClipsEnvironment environment;
        QVERIFY(environment.getConserveMemory());
        QVERIFY(environment.getAutoFloatDividend());
        QVERIFY(environment.getDynamicConstraintChecking());
        QVERIFY(!environment.getFactDuplication());
        QVERIFY(environment.getIncrementalReset());
        QVERIFY(environment.getResetGlobals());
        QVERIFY(!environment.getSequenceOperatorRecognition());
        QVERIFY(environment.getStaticConstraintChecking());
        QCOMPARE(environment.getStrategy(), 0);
        QCOMPARE(environment.getSalienceEvaluation(), 0);
        QVERIFY(!environment.isWatched(CClipsEnvironment::eFacts));
    }

    void watchItems()
    {
        CClipsEnvironment environment;
        QVERIFY(environment.watch(CClipsEnvironment::eFacts | CClipsEnvironment::eRules));
        QVERIFY(environment.isWatched(CClipsEnvironment::eFacts));
        QVERIFY(environment.isWatched(CClipsEnvironment::eRules));
        QVERIFY(!environment.isWatched(CClipsEnvironment::eAll));
        QVERIFY(environment.unwatch(CClipsEnvironment::eNone));
        QVERIFY(environment.isWatched(CClipsEnvironment::eFacts));
        QVERIFY(environment.watch(CClipsEnvironment::eNone));
        QVERIFY(!environment.isWatched(CClipsEnvironment::eFacts | CClipsEnvironment::eRules));
        QVERIFY(!environment.isWatched(CClipsEnvironment::eNone));
    }

    void walk_data()
    {
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<bool>("complete");
        QTest::newRow("created and renamed file")
            << "(file (c TRUE) (m FALSE) (rn TRUE) (space 7) (h 1) (l 2) (nh 0) (nl 9) (path \"/a/\") (name \"x\") "
               "(newPath \"/a/\") (newName \"y\"))"
            << QStringList{"file state:17 space:7 ids:1/2 0/9 path:/a/ name:x newPath:/a/ newName:y"} << true;
        QTest::newRow("directory of 13 slots")
            << "(dir (r TRUE) (space 3) (path \"/a/d/\"))"
            << QStringList{"dir state:8 space:3 ids:0/0 0/0 path:/a/d/ name:null newPath:nil newName:null"} << true;
        QTest::newRow("flag only for TRUE") << "(file (c true) (cm \"TRUE\") (m TRUE) (space 1))"
                                            << QStringList{"file state:6 space:1 ids:0/0 0/0 path:nil name:nil "
                                                           "newPath:nil newName:nil"}
                                            << true;
        QTest::newRow("other templates skipped") << "(File (c TRUE)) (wide (a 1))" << QStringList{} << true;
        QTest::newRow("space to space") << "(sts (a \"/x/\") (flag TRUE) (i1 12))" << QStringList{"sts /x/ 12 flag:1"}
                                        << true;
        QTest::newRow("ordered fact first halts the walk")
            << "(loose end) (file (c TRUE) (space 1))" << QStringList{} << false;
        QTest::newRow("misfit last") << "(file (c TRUE) (space 1)) (loose end)"
                                     << QStringList{"file state:1 space:1 ids:0/0 0/0 path:nil name:nil newPath:nil "
                                                    "newName:nil"}
                                     << true;
    }

    void walk()
    {
        QFETCH(QString, facts);
        QFETCH(QStringList, reports);
        QFETCH(bool, complete);
        CClipsEnvironment environment;
        prepare(environment);
        QVERIFY(environment.loadFactsFromString(facts, -1));
        QCOMPARE(environment.reportFactStates(), complete);
        QCOMPARE(s_Reports, reports);
    }

    void multifieldSlotIsAMisfit()
    {
        CClipsEnvironment environment;
        QVERIFY(environment.load(writeFile(QStringLiteral("multi.clp"),
                                           "(deftemplate file (slot c) (multislot m))\n")));
        environment.reset();
        environment.setFactStateCallbacks(&onFactState, &onSpaceToSpace);
        s_Reports.clear();
        QVERIFY(environment.loadFactsFromString(QStringLiteral("(file (c TRUE) (m a b)) (file (c FALSE))"), -1));
        QVERIFY(!environment.reportFactStates());
        QVERIFY(s_Reports.isEmpty());
    }

    void tooManySlotsIsAMisfit()
    {
        CClipsEnvironment environment;
        QByteArray declarations;
        for (int index = 0; index < 11; ++index)
            declarations += QByteArray(" (slot s") + QByteArray::number(index) + ')';
        QVERIFY(environment.load(writeFile(QStringLiteral("wide.clp"), "(deftemplate sts" + declarations + ")\n")));
        environment.reset();
        environment.setFactStateCallbacks(&onFactState, &onSpaceToSpace);
        s_Reports.clear();
        QVERIFY(environment.loadFactsFromString(QStringLiteral("(sts (s0 x))"), -1));
        // The misfit is the last fact: the walk ends normally.
        QVERIFY(environment.reportFactStates());
        QVERIFY(s_Reports.isEmpty());
    }

    void withoutHooksNothingIsCalled()
    {
        CClipsEnvironment environment;
        prepare(environment);
        environment.setFactStateCallbacks(nullptr, nullptr);
        QVERIFY(environment.loadFactsFromString(QStringLiteral("(file (c TRUE)) (sts (a x))"), -1));
        QVERIFY(environment.reportFactStates());
        QVERIFY(s_Reports.isEmpty());
    }

    void instancesRunAndReset()
    {
        CMessageCapture capture;
        CClipsEnvironment environment;
        prepare(environment);
        QVERIFY(!environment.makeInstance(QByteArray()));
        QVERIFY(capture.contains(QStringLiteral("\"\"")));
        QVERIFY(environment.makeInstance(QByteArray("(of Thing (n 4))")));
        QVERIFY(environment.makeInstance(QStringLiteral("(of Thing (n 5))")));
        QVERIFY(!environment.makeInstance(QByteArray("(of NoSuchClass (n 5))")));
        environment.run(-1);
        QVERIFY(environment.reportFactStates());
        QCOMPARE(s_Reports.size(), 2);
        environment.reset();
        s_Reports.clear();
        QVERIFY(environment.reportFactStates());
        QVERIFY(s_Reports.isEmpty());
    }

    void haltedWalkDoesNotStopTheNextRun()
    {
        CClipsEnvironment environment;
        prepare(environment);
        QVERIFY(environment.loadFactsFromString(QStringLiteral("(loose end) (file (c TRUE) (space 1))"), -1));
        QVERIFY(!environment.reportFactStates());
        environment.reset();
        QVERIFY(environment.makeInstance(QByteArray("(of Thing (n 6))")));
        environment.run(-1);
        QVERIFY(environment.reportFactStates());
        QCOMPARE(s_Reports.size(), 1);
        QVERIFY(s_Reports.first().contains(QStringLiteral("space:6")));
    }

    void loadFailures()
    {
        CClipsEnvironment environment;
        QVERIFY(!environment.load(m_Folder.filePath(QStringLiteral("missing.clp"))));
        QVERIFY(!environment.load(writeFile(QStringLiteral("broken.clp"), "(deftemplate ok (slot a))\n(defrule")));
        QVERIFY(!environment.loadFactsFromString(QString(), -1));
        QCOMPARE(environment.loadInstancesFromString(QString(), -1), -1L);
    }

    void binaryImageKeepsTheRules()
    {
        const QString image = m_Folder.filePath(QStringLiteral("image.bin"));
        {
            CClipsEnvironment environment;
            prepare(environment);
            QVERIFY(environment.bsave(image));
        }
        CClipsEnvironment loaded;
        QVERIFY(loaded.bload(image));
        loaded.reset();
        loaded.setFactStateCallbacks(&onFactState, &onSpaceToSpace);
        s_Reports.clear();
        QVERIFY(loaded.makeInstance(QByteArray("(of Thing (n 8))")));
        loaded.run(-1);
        QVERIFY(loaded.reportFactStates());
        QCOMPARE(s_Reports.size(), 1);
        QVERIFY(s_Reports.first().contains(QStringLiteral("space:8 ")));
    }
};

QTEST_GUILESS_MAIN(tst_CClipsEnvironment)
#include "tst_CClipsEnvironment.moc"
