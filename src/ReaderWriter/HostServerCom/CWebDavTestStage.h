#pragma once

#include <QFinalState>
#include <QList>
#include <QState>

#include "ReaderWriter/HostServerCom/CWebDavTestStep.h"

// A run of compatibility test steps. It succeeds when every one of its steps
// ran and was accepted; a step that is not accepted ends the stage or asks
// for a retry at the stage's retry target.
class CWebDavTestStage : public QState
{
    Q_OBJECT

public:
    CWebDavTestStage(const QString& name, int progressBase, QState* parent);

    // Adds a step of class T on the URL; the previous step leads to it.
    template <class T>
    T* addStep(const QString& stepName, QSharedPointer<CWebDAVImpl> webDav, const QUrl& url, const QString& method,
               QAbstractState* retryTarget)
    {
        auto* step = new T(webDav, url, method, this);
        addStep(step, stepName, retryTarget);
        return step;
    }
    // Leads the last step to the end of the stage.
    void closeSteps(QAbstractState* retryTarget);

    QList<CWebDavTestStep*> getSteps() const { return m_Steps; }
    CWebDavTestStep* getStep(const QString& stepName) const;
    bool hasSucceeded() const { return m_Succeeded; }
    int progressBase() const { return m_ProgressBase; }

signals:
    void progress(int value, QString text);
    void succeeded();
    void failed();

public slots:
    void onFinished();
    void onProgress(int value, const QString& text);

protected:
    void onEntry(QEvent* event) override;

private:
    void addStep(CWebDavTestStep* step, const QString& stepName, QAbstractState* retryTarget);

    bool m_Succeeded = false;
    int m_ProgressBase;
    QList<CWebDavTestStep*> m_Steps;
    QFinalState* m_Final;
};
