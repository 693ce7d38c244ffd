#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"

// A space's message log on the stand-in host server, in closed pages of a
// chosen size and the open last page, as other members' uploads leave it.
class CStandInLog
{
public:
    CStandInLog(CStandInHostServer* server, const QString& root)
        : m_Server(server)
        , m_Root(root)
    {
    }

    // The 32-byte name of the n-th message file.
    static QByteArray name(int n) { return QByteArray::number(n, 16).toUpper().rightJustified(31, '0') + 'M'; }

    static QByteArray payload(int n) { return "package " + QByteArray::number(n) + QByteArray(40, char('a' + n % 26)); }

    // Messages first .. first + count - 1, `perPage` to a closed page, the
    // rest on the last page.
    void write(int first, int count, int perPage)
    {
        for (int n = first; n < first + count; ++n) {
            m_Open.append(CKL2MessageFrame::build(name(n), payload(n)));
            if (perPage > 0 && m_Open.size() == perPage)
                closePage();
        }
        m_Server->setFile(page(QStringLiteral("last")), m_Open.join());
    }

    QString page(const QString& logCount) const { return m_Root + QStringLiteral("protolog/%1.log").arg(logCount); }
    int closedPages() const { return m_Closed; }

private:
    void closePage()
    {
        m_Server->setFile(page(QString::number(m_Closed++)), m_Open.join());
        m_Open.clear();
    }

    CStandInHostServer* m_Server;
    QString m_Root;
    QList<QByteArray> m_Open;
    int m_Closed = 0;
};
