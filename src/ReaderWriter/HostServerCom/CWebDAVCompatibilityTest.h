#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QStateMachine>
#include <QString>
#include <QUrl>

#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"
#include "ReaderWriter/HostServerCom/CWebDavTestStep.h"

class CWebDavTestStage;

// Probes one WebDAV server before spaces are kept on it: a fixed sequence of
// requests inside a test folder of its own below ".korvalune/", in three
// stages (clean up, test, clean up), while it holds one connection slot.
class CWebDAVCompatibilityTest : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool m_isRunning READ isRunning WRITE setRunning)

public:
    CWebDAVCompatibilityTest(const QUrl& url, const QString& userName, const QString& password,
                             const QString& deviceName, int number);
    ~CWebDAVCompatibilityTest() override;

    static QString testFolderName(const QUrl& url, const QString& userName, const QString& deviceName);

    int getStepCount() const;
    CWebDavTestStage* getStage(const QString& name) const;
    QList<CWebDavTestResult> getStepResults(const QString& stageName) const;
    bool evaluateTestResults();
    bool hasSucceeded() const { return m_Succeeded; }
    QUrl url() const { return m_Url; }
    bool isRunning() const { return m_isRunning; }
    void setRunning(bool running) { m_isRunning = running; }
    qint64 slotID() const { return m_SlotID; }

signals:
    void testSucceeded();
    void testFailed();
    void testAborted();
    void testProgress(int value, QString text);

public slots:
    void startTest();
    void abortTest();
    void onRunControl();
    void onTestFinished();

private:
    void setupStateMachine();
    void releaseSlot();

    QStateMachine m_StateMachine;
    QSharedPointer<CWebDAVImpl> m_WebDav;
    QUrl m_Url;
    QString m_TestFolder;
    int m_Number;
    bool m_isRunning = false;
    bool m_Succeeded = false;
    // Unique in the process, so that tests of two runs never share a slot.
    qint64 m_SlotID;
    bool m_HoldsSlot = false;
};
