#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>

#include "ReaderWriter/HostServerCom/CWebDavStep.h"

// The outcome of one run of a compatibility test step.
class CWebDavTestResult
{
public:
    int m_Status = -1;
    bool m_Passed = false;
    // Capability values the step recorded, by name.
    QMap<QString, QVariant> m_Results;
    QString m_Method;
    // The reply body, kept where the status tells of a failure.
    QByteArray m_Body;
    int m_NetworkError = 0;
};

// One request of the compatibility test and the rule that judges whether the
// server answered it as a depot server must.
class CWebDavTestStep : public CWebDavStep
{
    Q_OBJECT

public:
    CWebDavTestStep(QSharedPointer<CWebDAVImpl> webDav, const QUrl& url, const QString& method, QState* parent);

    int number() const { return m_Number; }
    void setNumber(int number) { m_Number = number; }
    const CWebDavTestResult& result() const { return m_Result; }
    QUrl url() const { return m_Url; }

signals:
    void progress(int value, QString text);
    void succeeded();
    void failed();
    void retry();

protected:
    void onEntry(QEvent* event) override;
    void onFinished(bool error) override;
    virtual void request(QUrl url) = 0;
    virtual bool isExpected(bool error, int status) = 0;
    // At most two retries in the whole life of the test.
    virtual bool mayRetry();

    QUrl m_Url;
    int m_RetryCount = 0;
    int m_Number = 0;
    CWebDavTestResult m_Result;
};
