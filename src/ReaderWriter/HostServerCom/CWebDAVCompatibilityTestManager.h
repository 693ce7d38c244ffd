#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

class CWebDAVCompatibilityTest;
class QXmlStreamWriter;

// Runs one compatibility test per depot URL and, when the run has ended,
// appends the capabilities of every server that passed to the results file
// (the user's WebDAV settings file).
class CWebDAVCompatibilityTestManager : public QObject
{
    Q_OBJECT

public:
    CWebDAVCompatibilityTestManager(const QString& deviceName, QObject* parent = nullptr);
    ~CWebDAVCompatibilityTestManager() override;

    int getMaxProgress() const;
    QList<CWebDAVCompatibilityTest*> tests() const { return m_Tests.keys(); }

signals:
    void finished(bool done);
    void progress(int value, QString text);
    void doTestFinished();
    void doTestFailed(QString host);

public slots:
    void onStartTests(const QList<QUrl>& urls, const QString& resultsFile);
    void onStartTests();
    void processTest();
    void onAbort();
    void onTestSucceeded();
    void onTestFailed();
    void onTestProgress(int value, const QString& text);
    void debugStatus();

private:
    void setTests(const QList<QUrl>& urls, const QString& resultsFile);
    CWebDAVCompatibilityTest* senderTest();
    void onTestDone();
    void writeExpectedResults();
    void writeHostResults(CWebDAVCompatibilityTest* test, QXmlStreamWriter& writer);

    QMap<CWebDAVCompatibilityTest*, int> m_Tests;
    int m_FinishedCount = 0;
    QString m_ResultsFile;
    QString m_DeviceName;
};
