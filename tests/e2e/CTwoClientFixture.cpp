#include "CTwoClientFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include "CTreeComparison.h"

namespace
{
const char* const kDepotID = "E2EDEPOT0000000000000000000001";
const char* const kSpaceID = "E2ESPACE0000000000000000000001";
const char* const kStartDir = "spaces";

// A space key of the form the space wizard makes: a letter and 31 random hex digits.
QString newSpaceKey()
{
    QString key = QStringLiteral("K");
    while (key.size() < 32)
        key += QString::number(QRandomGenerator::system()->bounded(16), 16).toUpper();
    return key;
}
} // namespace

CTwoClientFixture::CTwoClientFixture()
    : m_Output(QStringLiteral("/tmp/kle2e-XXXXXX"))
    , m_SpaceKey(newSpaceKey())
{
    m_Output.setAutoRemove(qEnvironmentVariableIsEmpty("KL_E2E_KEEP"));
    m_A = std::make_unique<CE2EClient>(QStringLiteral("A"), outputFolder());
    m_B = std::make_unique<CE2EClient>(QStringLiteral("B"), outputFolder());
}

CTwoClientFixture::~CTwoClientFixture()
{
    tearDown();
}

QString CTwoClientFixture::whyNotRun()
{
    if (qEnvironmentVariable("KL_E2E_TESTS") == QLatin1String("0"))
        return QStringLiteral("two real clients through WebDAV: KL_E2E_TESTS=0 leaves them out");
    QString why;
    if (!CApacheDavServer::available(&why))
        return why;
    return QString();
}

bool CTwoClientFixture::setUp()
{
    if (!m_Server.start()) {
        m_Error = QStringLiteral("WebDAV server: ") + m_Server.errorString();
        return false;
    }
    for (CE2EClient* client : {m_A.get(), m_B.get()}) {
        // The log is read as often as the schedule allows (its floor is a
        // minute), so that a change of one client shows at the other soon.
        if (!client->setPreference(QStringLiteral("communication/pollIntervall"), QStringLiteral("60"))) {
            m_Error = QStringLiteral("cannot write the preferences of ") + client->name();
            return false;
        }
        if (!client->setUp({QStringLiteral("identity"), client->userName(), QString::fromLatin1(client->deviceID()),
                            client->name() + QStringLiteral("-device")})) {
            m_Error = client->lastError();
            return false;
        }
    }
    // The first start makes the data folder and the database the space goes into.
    for (CE2EClient* client : {m_A.get(), m_B.get()}) {
        if (!client->start()) {
            m_Error = client->lastError();
            return false;
        }
    }
    if (!setUpSpace(*m_A, *m_B, true) || !setUpSpace(*m_B, *m_A, false))
        return false;
    for (CE2EClient* client : {m_A.get(), m_B.get()}) {
        if (!client->stop() || !client->start()) {
            m_Error = client->lastError();
            return false;
        }
    }
    return true;
}

bool CTwoClientFixture::setUpSpace(CE2EClient& client, CE2EClient& other, bool makeDepotFolders)
{
    QStringList arguments{QStringLiteral("space"),
                          QStringLiteral("--depot"),
                          QStringLiteral("http://127.0.0.1:%1/").arg(m_Server.port()),
                          QStringLiteral("--depot-user"),
                          QString::fromLatin1(CApacheDavServer::kUser),
                          QStringLiteral("--depot-password"),
                          QString::fromLatin1(CApacheDavServer::kPassword),
                          QStringLiteral("--start-dir"),
                          QString::fromLatin1(kStartDir),
                          QStringLiteral("--depot-id"),
                          QString::fromLatin1(kDepotID),
                          QStringLiteral("--space-name"),
                          QString::fromLatin1(kSpaceName),
                          QStringLiteral("--space-id"),
                          QString::fromLatin1(kSpaceID),
                          QStringLiteral("--space-key"),
                          m_SpaceKey,
                          QStringLiteral("--root"),
                          client.spaceRoot(),
                          QStringLiteral("--local"),
                          client.member(),
                          QStringLiteral("--member"),
                          other.member()};
    if (makeDepotFolders)
        arguments << QStringLiteral("--make-depot-folders");
    if (!client.setUp(arguments)) {
        m_Error = client.lastError();
        return false;
    }
    return true;
}

bool CTwoClientFixture::tearDown()
{
    bool clean = true;
    for (CE2EClient* client : {m_A.get(), m_B.get()}) {
        if (client && !client->stop())
            clean = false;
    }
    m_Server.stop();
    return clean;
}

bool CTwoClientFixture::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QByteArray CTwoClientFixture::readFile(const QString& path, bool* exists)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    return opened ? file.readAll() : QByteArray();
}

QString CTwoClientFixture::chainReport(const QString& relativePath)
{
    return chainReport(relativePath, a(), b());
}

QString CTwoClientFixture::chainReport(const QString& relativePath, CE2EClient& from, CE2EClient& to)
{
    const QString name = QFileInfo(relativePath).fileName();
    QString report;
    const auto line = [&report](const QString& link, const QString& value) {
        report += QStringLiteral("  %1: %2\n").arg(link, -34).arg(value.isEmpty() ? QStringLiteral("-") : value);
    };
    const QString quotedName = QString(name).replace(QLatin1Char('\''), QStringLiteral("''"));
    line(QStringLiteral("%1 spaces loaded").arg(from.name()), from.query(QStringLiteral("COUNT(*) FROM tbl_space")));
    line(QStringLiteral("%1 file rows named so").arg(from.name()),
         from.query(QStringLiteral("COUNT(*) FROM tbl_file WHERE Name = '%1'").arg(quotedName)));
    line(QStringLiteral("%1 outgoing events waiting").arg(from.name()), from.query(QStringLiteral("COUNT(*) FROM tbl_eventout")));
    line(QStringLiteral("%1 outgoing transfers waiting").arg(from.name()), from.query(QStringLiteral("COUNT(*) FROM tbl_transferout")));
    QStringList depotFiles;
    QDirIterator depot(m_Server.documentRoot() + QLatin1Char('/') + QLatin1String(kStartDir), QDir::Files,
                       QDirIterator::Subdirectories);
    while (depot.hasNext())
        depotFiles << depot.next().mid(m_Server.documentRoot().size());
    line(QStringLiteral("depot files"), depotFiles.join(QStringLiteral(", ")).left(600));
    line(QStringLiteral("%1 log position").arg(to.name()), to.query(QStringLiteral("LogPosition FROM tbl_space")));
    line(QStringLiteral("%1 incoming transfers").arg(to.name()), to.query(QStringLiteral("COUNT(*) FROM tbl_transferin")));
    line(QStringLiteral("%1 incoming events waiting").arg(to.name()), to.query(QStringLiteral("COUNT(*) FROM tbl_eventin")));
    line(QStringLiteral("%1 file rows named so").arg(to.name()),
         to.query(QStringLiteral("COUNT(*) FROM tbl_file WHERE Name = '%1'").arg(quotedName)));
    line(QStringLiteral("%1 file on disk").arg(to.name()),
         QFileInfo::exists(to.spaceRoot() + relativePath) ? QStringLiteral("yes") : QStringLiteral("no"));
    return report;
}

QString CTwoClientFixture::failureReport(const QString& what, const QString& probe, CE2EClient& from, CE2EClient& to)
{
    // The receiving side's synchronizer and job manager say where a change
    // stopped when the failure comes from a run whose files are gone.
    return QStringLiteral("%1\n%2%3\n%4\n%5\n%6\n(outputs in %7)")
        .arg(what, chainReport(probe, from, to), from.tail(8), to.tail(8),
             to.logTail(QStringLiteral("CFSSynchronizerThread_log.log"), 25),
             to.logTail(QStringLiteral("CJobManagerThread_log.log"), 15), outputFolder());
}

QString CTwoClientFixture::waitForEqualTrees(CE2EClient& from, CE2EClient& to, const QString& probe, int timeoutMs)
{
    QString difference;
    const bool equal = waitFor(
        [&] {
            difference = CTreeComparison::diff(CTreeComparison::snapshot(from.spaceRoot()),
                                               CTreeComparison::snapshot(to.spaceRoot()), from.name(), to.name());
            return difference.isEmpty();
        },
        timeoutMs);
    if (equal)
        return QString();
    return failureReport(QStringLiteral("%1's folder did not become equal to %2's:\n%3").arg(to.name(), from.name(), difference.left(4000)),
                         probe, from, to);
}
