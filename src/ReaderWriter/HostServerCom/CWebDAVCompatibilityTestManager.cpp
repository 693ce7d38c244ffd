#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTestManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTest.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

CWebDAVCompatibilityTestManager::CWebDAVCompatibilityTestManager(const QString& deviceName, QObject* parent)
    : QObject(parent)
    , m_DeviceName(deviceName)
{
}

// The tests have no parent: a manager let go of while they run, or after,
// would leave them, their state machines and their connections behind.
CWebDAVCompatibilityTestManager::~CWebDAVCompatibilityTestManager()
{
    onAbort();
}

int CWebDAVCompatibilityTestManager::getMaxProgress() const
{
    if (m_Tests.isEmpty())
        return 0;
    return m_Tests.size() * m_Tests.firstKey()->getStepCount();
}

void CWebDAVCompatibilityTestManager::onStartTests(const QList<QUrl>& urls, const QString& resultsFile)
{
    setTests(urls, resultsFile);
    processTest();
}

void CWebDAVCompatibilityTestManager::onStartTests()
{
    processTest();
}

void CWebDAVCompatibilityTestManager::setTests(const QList<QUrl>& urls, const QString& resultsFile)
{
    onAbort();
    m_ResultsFile = resultsFile;
    int number = 0;
    // Every test is built before any joins the run: a URL that cannot be
    // tested leaves no half-made run behind.
    QList<CWebDAVCompatibilityTest*> made;
    try {
        for (QUrl url : urls) {
            const QString user = url.userName();
            const QString password = url.password();
            url.setUserInfo(QString());
            made << new CWebDAVCompatibilityTest(url, user, password, m_DeviceName, ++number);
        }
    } catch (...) {
        qDeleteAll(made);
        throw;
    }
    for (CWebDAVCompatibilityTest* test : made) {
        m_Tests.insert(test, 0);
        const bool connectResult =
            connect(test, &CWebDAVCompatibilityTest::testSucceeded, this,
                    &CWebDAVCompatibilityTestManager::onTestSucceeded)
            && connect(test, &CWebDAVCompatibilityTest::testFailed, this, &CWebDAVCompatibilityTestManager::onTestFailed)
            && connect(test, &CWebDAVCompatibilityTest::testProgress, this,
                       &CWebDAVCompatibilityTestManager::onTestProgress);
        if (!connectResult)
            klThrowAssert("connectResult", __FILE__, __LINE__);
    }
}

void CWebDAVCompatibilityTestManager::processTest()
{
    if (m_Tests.isEmpty()) {
        emit finished(true);
        return;
    }
    for (CWebDAVCompatibilityTest* test : m_Tests.keys())
        test->startTest();
}

void CWebDAVCompatibilityTestManager::onAbort()
{
    for (CWebDAVCompatibilityTest* test : m_Tests.keys()) {
        disconnect(test, nullptr, this, nullptr);
        test->abortTest();
        test->deleteLater();
    }
    m_Tests.clear();
}

CWebDAVCompatibilityTest* CWebDAVCompatibilityTestManager::senderTest()
{
    auto* test = qobject_cast<CWebDAVCompatibilityTest*>(sender());
    if (!test) {
        criticalAssert("test", __FILE__, __LINE__);
        return nullptr;
    }
    if (!m_Tests.contains(test)) {
        criticalAssert("m_Tests.contains(test)", __FILE__, __LINE__);
        return nullptr;
    }
    return test;
}

void CWebDAVCompatibilityTestManager::onTestProgress(int value, const QString& text)
{
    CWebDAVCompatibilityTest* test = senderTest();
    if (!test)
        return;
    m_Tests[test] = value;
    int sum = 0;
    for (int part : m_Tests)
        sum += part;
    emit progress(sum, text);
}

void CWebDAVCompatibilityTestManager::onTestSucceeded()
{
    if (!senderTest())
        return;
    onTestDone();
}

void CWebDAVCompatibilityTestManager::onTestFailed()
{
    CWebDAVCompatibilityTest* test = senderTest();
    if (!test)
        return;
    emit doTestFailed(test->url().host());
    onTestDone();
}

void CWebDAVCompatibilityTestManager::onTestDone()
{
    ++m_FinishedCount;
    if (m_FinishedCount != m_Tests.size())
        return;
    bool anySucceeded = false;
    for (const CWebDAVCompatibilityTest* test : m_Tests.keys())
        anySucceeded = anySucceeded || test->hasSucceeded();
    if (anySucceeded)
        writeExpectedResults();
    emit finished(true);
    emit doTestFinished();
}

void CWebDAVCompatibilityTestManager::debugStatus()
{
    QStringList lines;
    for (auto it = m_Tests.constBegin(); it != m_Tests.constEnd(); ++it)
        lines << QStringLiteral("%1: %2").arg(it.key()->url().host(),
                                              it.value() == getMaxProgress() ? QStringLiteral("finished")
                                                                             : QString::number(it.value()));
    KL_DEBUG << quoted(lines.join(QLatin1Char('\n')));
}

void CWebDAVCompatibilityTestManager::writeExpectedResults()
{
    const QString folder = QFileInfo(m_ResultsFile).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        criticalAssert("ok", __FILE__, __LINE__);
        return;
    }
    QByteArray old;
    QFile file(m_ResultsFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            criticalAssert("ok", __FILE__, __LINE__);
            return;
        }
        old = file.readAll();
        file.close();
        old.replace("</EXPECTEDRESULTS>", "");
        if (old.trimmed().isEmpty())
            old.clear();
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        criticalAssert("ok", __FILE__, __LINE__);
        return;
    }
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    if (!old.isEmpty()) {
        file.write(old);
    } else {
        writer.writeStartDocument(QStringLiteral("1.0"));
        // The element stays open: its closing tag is written by hand below.
        writer.writeStartElement(QStringLiteral("EXPECTEDRESULTS"));
    }
    for (CWebDAVCompatibilityTest* test : m_Tests.keys()) {
        if (test->hasSucceeded())
            writeHostResults(test, writer);
    }
    file.write("\n</EXPECTEDRESULTS>");
    file.close();
}

void CWebDAVCompatibilityTestManager::writeHostResults(CWebDAVCompatibilityTest* test, QXmlStreamWriter& writer)
{
    if (!test) {
        criticalAssert("test", __FILE__, __LINE__);
        return;
    }
    const QStringList words = {QStringLiteral("PROPFIND"), QStringLiteral("MKCOL"), QStringLiteral("HEAD"),
                               QStringLiteral("DELETE"),   QStringLiteral("MOVE"),  QStringLiteral("PUT"),
                               QStringLiteral("GET")};
    QMap<QString, QList<int>> codes;
    codes[QStringLiteral("PROPFIND")] = {405, 404, 200, 207};
    codes[QStringLiteral("MKCOL")] = {405, 403, 201};
    codes[QStringLiteral("HEAD")] = {404, 200};
    codes[QStringLiteral("DELETE")] = {404, 204, 202, 200};
    codes[QStringLiteral("MOVE")] = {403, 204, 201};
    codes[QStringLiteral("PUT")] = {204, 202, 200, 0};
    codes[QStringLiteral("GET")] = {404, 206, 200};
    const QList<CWebDavTestResult> results = test->getStepResults(QStringLiteral("TestStage"));
    for (const CWebDavTestResult& result : results) {
        if (result.m_Status == -1 || !codes.contains(result.m_Method))
            continue;
        QList<int>& list = codes[result.m_Method];
        if (!list.contains(result.m_Status))
            list.prepend(result.m_Status);
    }
    writer.writeStartElement(QStringLiteral("HOST"));
    writer.writeTextElement(QStringLiteral("URL"), test->url().host());
    writer.writeStartElement(QStringLiteral("PROTOCOL"));
    writer.writeAttribute(QStringLiteral("name"), test->url().scheme());
    for (const QString& word : words) {
        writer.writeStartElement(QStringLiteral("REQUEST"));
        writer.writeTextElement(QStringLiteral("KEYWORD"), word);
        for (int code : codes.value(word))
            writer.writeTextElement(code >= 200 && code <= 299 ? QStringLiteral("RESULTSUCCESS")
                                                               : QStringLiteral("RESULTFAIL"),
                                    QString::number(code));
        writer.writeEndElement();
    }
    for (const CWebDavTestResult& result : results) {
        if (result.m_Status == -1)
            continue;
        for (auto it = result.m_Results.constBegin(); it != result.m_Results.constEnd(); ++it)
            writer.writeTextElement(it.key(), it.value().toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    writer.writeEndElement();
    writer.writeEndElement();
}
