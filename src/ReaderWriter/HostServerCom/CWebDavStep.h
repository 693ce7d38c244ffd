#pragma once

#include <QSharedPointer>
#include <QState>

#include "ReaderWriter/HostServerCom/CWebDAVImpl.h"

// A state that sends requests through one shared request object. Only the
// active step hears the end of a request: entering connects it, leaving
// disconnects it, so a reply that arrives late reaches nobody.
class CWebDavStep : public QState
{
    Q_OBJECT

public:
    CWebDavStep(QSharedPointer<CWebDAVImpl> webDav, QState* parent);
    ~CWebDavStep() override;

protected:
    void onEntry(QEvent* event) override;
    void onExit(QEvent* event) override;

protected slots:
    virtual void onFinished(bool error) = 0;

protected:
    QSharedPointer<CWebDAVImpl> m_WebDav;
};
