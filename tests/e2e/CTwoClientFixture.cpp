#include "CTwoClientFixture.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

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

namespace
{
// Relative path to "dir" or the file's size and content hash; the program's
// own meta folder is no part of what the clients share.
QMap<QString, QString> describeTree(const QString& root)
{
    QMap<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size());
        if (relative == QLatin1String(".korvalune") || relative.startsWith(QLatin1String(".korvalune/")))
            continue;
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            entries.insert(relative, QStringLiteral("dir"));
            continue;
        }
        QFile file(path);
        const QByteArray hash = file.open(QIODevice::ReadOnly)
                                    ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex().left(12)
                                    : QByteArray("unreadable");
        entries.insert(relative, QStringLiteral("%1 B %2").arg(info.size()).arg(QString::fromLatin1(hash)));
    }
    return entries;
}
} // namespace

QString CTwoClientFixture::treeDifference(const QString& leftRoot, const QString& rightRoot)
{
    const QMap<QString, QString> left = describeTree(leftRoot);
    const QMap<QString, QString> right = describeTree(rightRoot);
    QStringList lines;
    QSet<QString> paths;
    for (const QString& path : left.keys() + right.keys())
        paths.insert(path);
    QStringList sorted = paths.values();
    sorted.sort();
    for (const QString& path : qAsConst(sorted)) {
        const QString l = left.value(path, QStringLiteral("missing"));
        const QString r = right.value(path, QStringLiteral("missing"));
        if (l != r)
            lines << QStringLiteral("  %1: %2 | %3").arg(path, l, r);
    }
    return lines.join(QLatin1Char('\n'));
}

QString CTwoClientFixture::chainReport(const QString& relativePath)
{
    const QString name = QFileInfo(relativePath).fileName();
    QString report;
    const auto line = [&report](const QString& link, const QString& value) {
        report += QStringLiteral("  %1: %2\n").arg(link, -34).arg(value.isEmpty() ? QStringLiteral("-") : value);
    };
    const QString quotedName = QString(name).replace(QLatin1Char('\''), QStringLiteral("''"));
    line(QStringLiteral("A spaces loaded"), a().query(QStringLiteral("COUNT(*) FROM tbl_space")));
    line(QStringLiteral("A file rows named so"),
         a().query(QStringLiteral("COUNT(*) FROM tbl_file WHERE Name = '%1'").arg(quotedName)));
    line(QStringLiteral("A outgoing events waiting"), a().query(QStringLiteral("COUNT(*) FROM tbl_eventout")));
    line(QStringLiteral("A outgoing transfers waiting"), a().query(QStringLiteral("COUNT(*) FROM tbl_transferout")));
    QStringList depotFiles;
    QDirIterator depot(m_Server.documentRoot() + QLatin1Char('/') + QLatin1String(kStartDir), QDir::Files,
                       QDirIterator::Subdirectories);
    while (depot.hasNext())
        depotFiles << depot.next().mid(m_Server.documentRoot().size());
    line(QStringLiteral("depot files"), depotFiles.join(QStringLiteral(", ")).left(600));
    line(QStringLiteral("B log position"), b().query(QStringLiteral("LogPosition FROM tbl_space")));
    line(QStringLiteral("B incoming transfers"), b().query(QStringLiteral("COUNT(*) FROM tbl_transferin")));
    line(QStringLiteral("B incoming events waiting"), b().query(QStringLiteral("COUNT(*) FROM tbl_eventin")));
    line(QStringLiteral("B file rows named so"),
         b().query(QStringLiteral("COUNT(*) FROM tbl_file WHERE Name = '%1'").arg(quotedName)));
    line(QStringLiteral("B file on disk"),
         QFileInfo::exists(b().spaceRoot() + relativePath) ? QStringLiteral("yes") : QStringLiteral("no"));
    return report;
}
