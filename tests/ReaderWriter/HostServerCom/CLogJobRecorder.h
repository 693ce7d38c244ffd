#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ReaderWriter/HostServerCom/ITransfer.h"

// Records the signals of one transfer operation in order.
class CLogJobRecorder : public QObject
{
public:
    struct TMessage
    {
        quint32 id = 0;
        QString name;
        quint64 length = 0;
        QByteArray globalID;
    };

    explicit CLogJobRecorder(ITransfer* operation)
    {
        connect(operation, &ITransfer::doTimeOut, this, [this](quint64) { m_Events << QStringLiteral("timeOut"); });
        connect(operation, &ITransfer::doTransferProgress, this, [this](quint64, qint64 done, qint64 total) {
            m_Progress.append(qMakePair(done, total));
        });
        connect(operation, &ITransfer::doTransferFailedInternal, this,
                [this](quint64, AProtocol::TInternalErrorType error) {
                    m_Events << QStringLiteral("failedInternal");
                    m_Errors << error;
                });
        connect(operation, &ITransfer::doTransferFinished, this, [this](quint64) { m_Events << QStringLiteral("finished"); });
        connect(operation, &ITransfer::doTransferFailed, this, [this](quint64) { m_Events << QStringLiteral("failed"); });
        connect(operation, &ITransfer::doNextTransfer, this, [this](bool noNewData) {
            m_Events << (noNewData ? QStringLiteral("next(true)") : QStringLiteral("next(false)"));
            ++m_NextTransfers;
        });
        connect(operation, &ITransfer::doNewMessage, this,
                [this](quint32 id, const QString& name, quint64 length, const QByteArray& globalID) {
                    m_Events << QStringLiteral("message");
                    m_Messages.append({id, name, length, globalID});
                });
        connect(operation, &ITransfer::doChangeLogPage, this, [this](quint64) { m_Events << QStringLiteral("changePage"); });
        connect(operation, &ITransfer::doCorrectRestoreID, this,
                [this](quint64 job, quint64 restoreID, quint64 page, quint64 offset) {
                    m_Events << QStringLiteral("restore");
                    m_Restore = {job, restoreID, page, offset};
                });
    }

    int count(const QString& event) const { return m_Events.count(event); }

    QStringList m_Events;
    QList<TMessage> m_Messages;
    QList<AProtocol::TInternalErrorType> m_Errors;
    QList<QPair<qint64, qint64>> m_Progress;
    QList<quint64> m_Restore;
    int m_NextTransfers = 0;
};
