#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "CApacheDavServer.h"
#include "CE2EClient.h"

// Two clients, A and B, sharing one WebDAV space on a WebDAV server of the
// test: the server started, both clients given their identity, started once
// (which makes their data folders and databases), given the space and started
// again, so that the program loads the space as it loads any other.
class CTwoClientFixture
{
public:
    static constexpr const char* kSpaceName = "Shared";

    CTwoClientFixture();
    ~CTwoClientFixture();

    bool setUp();
    // Both programs ended; true when both ended on "shutdown".
    bool tearDown();
    QString lastError() const { return m_Error; }

    CE2EClient& a() { return *m_A; }
    CE2EClient& b() { return *m_B; }
    CApacheDavServer& server() { return m_Server; }
    QString outputFolder() const { return m_Output.path() + QLatin1Char('/'); }

    // Polls the condition until it holds or the time is up; never a fixed sleep.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs);
    static QByteArray readFile(const QString& path, bool* exists = nullptr);
    // Every file and folder below the two roots, compared by relative path,
    // kind, size and content: one line per difference, empty when equal.
    static QString treeDifference(const QString& leftRoot, const QString& rightRoot);

    // Where a change of A stands on its way to B, link by link: what A
    // recorded, what it sent, what the depot holds, what B took in and wrote.
    QString chainReport(const QString& relativePath);

private:
    bool setUpSpace(CE2EClient& client, CE2EClient& other, bool makeDepotFolders);

    QTemporaryDir m_Output;
    QString m_SpaceKey;
    CApacheDavServer m_Server;
    std::unique_ptr<CE2EClient> m_A;
    std::unique_ptr<CE2EClient> m_B;
    QString m_Error;
};
