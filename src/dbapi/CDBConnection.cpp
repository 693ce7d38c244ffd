#include "dbapi/CDBConnection.h"

#include <QSqlDriver>
#include <mysql.h>
#include <new>

#include "IniFile/CGlobalData.h"
#include "dbapi/CDBConnectionPrivate.h"
#include "dbapi/CDBSecretMask.h"
#include "threading/logging/quoted.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
const char* const s_DriverTable[] = {"QPSQL",   "QMYSQL", "QOCI",    "QODBC",     "QDB2",
                                     "QTDS",    "QSQLITE", "QIBASE", "QVELMISTAR"};
const int s_DriverCount = int(sizeof(s_DriverTable) / sizeof(s_DriverTable[0]));
const int s_MySQLConnectionType = 1;

// MariaDB client errors of a lost server connection, and the server's answer
// to a statement prepared on a session that no longer exists.
const int s_ServerGoneError = 2006;
const int s_ServerLostError = 2013;
const int s_UnknownStatementHandler = 1243;
// The old driver's report of a re-established connection.
const int s_ReconnectReported = -5180;

QSqlDatabase& invalidHandle()
{
    static QSqlDatabase handle;
    return handle;
}

int errorNumber(const QSqlError& error)
{
    bool ok = false;
    const int number = error.nativeErrorCode().toInt(&ok);
    return ok ? number : -1;
}
} // namespace

QString CDBConnection::driverName(int connectionType)
{
    if (connectionType < 0 || connectionType >= s_DriverCount)
        return QString();
    return QString::fromLatin1(s_DriverTable[connectionType]);
}

QString CDBConnection::currentThreadName()
{
    if (const CBasicThread* thread = CBasicThread::currentBasicThread())
        return thread->getThreadName();
    return QStringLiteral("MainThread");
}

QString CDBConnection::currentThreadConnectionName()
{
    const CBasicThread* thread = CBasicThread::currentBasicThread();
    return thread ? QStringLiteral("%1_%2").arg(thread->getThreadName()).arg(thread->getThreadID())
                  : QStringLiteral("MainThread_-1");
}

CDBConnection::CDBConnection(const QString& name, const QString& databaseName)
    : m_ConnectionName(name.isNull() ? QStringLiteral("CDBConnection") : name)
    , m_DatabaseName(databaseName.isNull() ? QString(QLatin1String("")) : databaseName)
    , m_OwnerThreadName(currentThreadName())
{
    initialize();
}

CDBConnection::CDBConnection(const QString& name)
    : CDBConnection(name, QString(QLatin1String("")))
{
}

CDBConnection::CDBConnection(int connectionType, const QString& databaseName, const QString& userName,
                             const QString& password, const QString& name, const QString& hostName,
                             const QString& connectOptions, int port)
    : m_ConnectionType(connectionType)
    , m_ConnectionName(name.isNull() ? QStringLiteral("CDBConnection") : name)
    , m_HostName(hostName)
    , m_DatabaseName(databaseName)
    , m_UserName(userName)
    , m_Password(password)
    , m_ConnectOptions(connectOptions)
    , m_Port(port)
    , m_OwnerThreadName(currentThreadName())
{
}

CDBConnection::CDBConnection(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings)
    : m_ConnectionName(name.isNull() ? QStringLiteral("CDBConnection") : name)
    , m_DatabaseName(databaseName.isNull() ? QString(QLatin1String("")) : databaseName)
    , m_OwnerThreadName(currentThreadName())
{
    applySettings(settings, true);
}

CDBConnection::~CDBConnection()
{
    releaseConnection();
}

void CDBConnection::initialize()
{
    if (!CGlobalData::instance()) {
        KL_CRITICAL << "Unable to retrieve global settings.";
        return;
    }
    applySettings(CDBConnectionSettings::processDefaults(), true);
}

void CDBConnection::applySettings(const CDBConnectionSettings& settings, bool keepDatabaseName)
{
    m_ConnectionType = settings.m_ConnectionType;
    m_HostName = settings.m_HostName;
    if (!keepDatabaseName || m_DatabaseName.isEmpty())
        m_DatabaseName = settings.m_DatabaseName;
    m_UserName = settings.m_UserName;
    m_Password = settings.m_Password;
    m_ConnectOptions = settings.m_ConnectOptions;
    m_Port = settings.m_Port;
    if (!settings.m_SocketPath.isEmpty())
        m_ConnectOptions += QStringLiteral(";UNIX_SOCKET=") + settings.m_SocketPath;
    KL_DEBUG << quoted(m_ConnectOptions);
}

void CDBConnection::checkOwnerThread() const
{
    const QString current = currentThreadName();
    if (current != m_OwnerThreadName) {
        KL_CRITICAL << QStringLiteral("DBConnection initialized on: \"%1\" - use for: \"%2\"").arg(m_OwnerThreadName,
                                                                                                   current);
    }
}

QSqlDatabase CDBConnection::getConnection()
{
    checkOwnerThread();
    if (m_Database)
        return m_Database->m_Database;
    if (aquireConnection())
        return m_Database->m_Database;
    return invalidHandle();
}

QSqlDriver* CDBConnection::getDriver()
{
    return getConnection().driver();
}

bool CDBConnection::createConnection()
{
    if (!m_Database) {
        m_Database = new (std::nothrow) CDBConnectionPrivate();
        if (!m_Database)
            return false;
    }
    if (m_ConnectionType == -1) {
        KL_CRITICAL << "No database type specified for requested connection." << "\n"
                    << "Available database drivers:" << QSqlDatabase::drivers().join(QStringLiteral(", "));
        return false;
    }
    const QString driver = driverName(m_ConnectionType);
    if (!m_Database->establishConnection(driver, m_ConnectionName)) {
        KL_CRITICAL << "Error establishing connection" << quoted(driver) << quoted(m_ConnectionName);
        return false;
    }
    return m_Database->m_Database.isValid();
}

bool CDBConnection::openConnection()
{
    if (!m_Database && !createConnection())
        return false;
    QSqlDatabase& conn = m_Database->m_Database;
    KL_THROW_ASSERT(conn.isValid());
    if (conn.isOpen()) {
        KL_WARNING << "Connection:" << quoted(m_ConnectionName) << "already is open.";
    }
    if (!m_HostName.isEmpty())
        conn.setHostName(m_HostName);
    if (m_Port > 0)
        conn.setPort(m_Port);
    if (!m_DatabaseName.isEmpty())
        conn.setDatabaseName(m_DatabaseName);
    if (!m_UserName.isEmpty())
        conn.setUserName(m_UserName);
    if (!m_Password.isEmpty())
        conn.setPassword(m_Password);
    if (!m_ConnectOptions.isEmpty())
        conn.setConnectOptions(m_ConnectOptions);
    if (conn.open()) {
        if (m_ConnectionType == s_MySQLConnectionType) {
            // The driver settles for three-byte UTF-8 with the MariaDB client
            // library, which cannot hold names outside the Basic Multilingual
            // Plane. The client library keeps the session's character set
            // across its automatic reconnects.
            QSqlQuery names(conn);
            if (!names.exec(QStringLiteral("SET NAMES utf8mb4"))) {
                KL_WARNING << "Failed to select utf8mb4:" << quoted(names.lastError().text());
            }
        }
        return true;
    }
    if (conn.lastError().isValid())
        checkError(conn.lastError());
    KL_CRITICAL << "Error opening connection:" << quoted(m_ConnectionName);
    return false;
}

bool CDBConnection::aquireConnection()
{
    if (!createConnection()) {
        KL_CRITICAL << "Error creating connection:" << quoted(m_ConnectionName);
        return false;
    }
    if (!openConnection()) {
        KL_CRITICAL << "Error opening connection:" << quoted(m_ConnectionName);
        return false;
    }
    m_SizeQueriesSupported = true;
    m_BatchOperationsSupported = false;
    return true;
}

bool CDBConnection::closeConnection()
{
    if (!m_Database) {
        KL_CRITICAL << "Error attempting to close non existing connection!";
        return false;
    }
    QSqlDatabase& conn = m_Database->m_Database;
    if (!conn.isOpen()) {
        KL_WARNING << "Connection:" << quoted(m_ConnectionName)
                   << "already is closed or still has not been opened yet.";
        return false;
    }
    if (m_InTransaction) {
        KL_CRITICAL << "Uncommited transaction while closing connection ...\n";
        KL_CRITICAL << "Last query:" << quoted(m_LastQuery);
    }
    conn.close();
    return !conn.isOpen();
}

void CDBConnection::releaseConnection()
{
    if (!m_Database)
        return;
    m_ActiveQueries.clear();
    closeConnection();
    delete m_Database;
    m_Database = nullptr;
    if (!QSqlDatabase::contains(m_ConnectionName)) {
        KL_CRITICAL << "connection name not found in QSqlDatabase";
    }
    QSqlDatabase::removeDatabase(m_ConnectionName);
}

bool CDBConnection::isOpen() const
{
    if (!m_Database)
        return false;
    const QSqlDatabase& conn = m_Database->m_Database;
    KL_THROW_ASSERT(conn.isValid());
    return conn.isOpen();
}

bool CDBConnection::isValid() const
{
    return m_Database && m_Database->m_Database.isValid();
}

bool CDBConnection::checkDriverFeatures(bool report)
{
    if (!m_Database) {
        KL_CRITICAL << "No connection established ...";
        return false;
    }
    QSqlDatabase& conn = m_Database->m_Database;
    KL_THROW_ASSERT(conn.isValid());
    if (!conn.isOpen() && !openConnection()) {
        KL_CRITICAL << "Driver features can not be determined for" << m_ConnectionType << quoted(m_ConnectionName);
        return false;
    }
    KL_THROW_ASSERT(conn.isOpen());
    QSqlDriver* driver = conn.driver();
    KL_THROW_ASSERT(driver);
    const bool transactions = driver->hasFeature(QSqlDriver::Transactions);
    const bool sizeQueries = driver->hasFeature(QSqlDriver::QuerySize);
    const bool unicode = driver->hasFeature(QSqlDriver::Unicode);
    const bool lastInsertId = driver->hasFeature(QSqlDriver::LastInsertId);
    const bool batch = driver->hasFeature(QSqlDriver::BatchOperations);
    if (report) {
        const QPair<const char*, QSqlDriver::DriverFeature> features[] = {
            {"Transactions", QSqlDriver::Transactions},
            {"Size queries", QSqlDriver::QuerySize},
            {"Blobs", QSqlDriver::BLOB},
            {"Unicode", QSqlDriver::Unicode},
            {"Prepared queries", QSqlDriver::PreparedQueries},
            {"Named placeholders", QSqlDriver::NamedPlaceholders},
            {"Positional placeholders", QSqlDriver::PositionalPlaceholders},
            {"Last ID retrieval", QSqlDriver::LastInsertId},
            {"Batch operations", QSqlDriver::BatchOperations},
            {"Simple locking", QSqlDriver::SimpleLocking},
            {"Low precision numbers", QSqlDriver::LowPrecisionNumbers}};
        QString text = QStringLiteral("checking database driver features ...\n");
        for (const auto& feature : features) {
            text += QString::fromLatin1(feature.first).leftJustified(24) +
                    (driver->hasFeature(feature.second) ? QStringLiteral(": supported\n")
                                                        : QStringLiteral(": not supported\n"));
        }
        KL_DEBUG << quoted(text);
    }
    m_SizeQueriesSupported = sizeQueries;
    m_BatchOperationsSupported = batch;
    if (!transactions) {
        KL_CRITICAL << "Requested database:" << m_ConnectionType << "does not support transactions.";
    }
    if (!lastInsertId) {
        KL_CRITICAL << "Requested database:" << m_ConnectionType << "does not support retrieval of last insterted id.";
    }
    if (!unicode) {
        KL_CRITICAL << "Requested database:" << m_ConnectionType << "does not support unicode.";
    }
    return transactions && unicode && lastInsertId;
}

void CDBConnection::forgetQuery(QSqlQuery* query)
{
    m_ActiveQueries.remove(query);
}

void CDBConnection::clearActiveQueries(const QSqlQuery* except)
{
    for (QSqlQuery* query : qAsConst(m_ActiveQueries)) {
        if (query != except)
            query->clear();
    }
    m_ActiveQueries.clear();
    if (except)
        m_ActiveQueries.insert(const_cast<QSqlQuery*>(except));
}

void CDBConnection::failStatement(int n)
{
    m_StatementsUntilFailure = qMax(0, n);
    m_FailedByInjection = false;
}

void CDBConnection::failIfInjected(const QSqlQuery& query)
{
    if (m_StatementsUntilFailure == 0 || --m_StatementsUntilFailure > 0)
        return;
    m_FailedByInjection = true;
    KL_CRITICAL << "injected failure of" << quoted(query.lastQuery());
    checkError(QSqlError(QStringLiteral("injected failure"),
                         QStringLiteral("Lock wait timeout exceeded; try restarting transaction"),
                         QSqlError::StatementError, QStringLiteral("1205")));
}

bool CDBConnection::executeQuery(QSqlQuery& query)
{
    checkOwnerThread();
    m_ActiveQueries.insert(&query);
    m_LastQuery = query.lastQuery();
    failIfInjected(query);
    if (query.exec())
        return true;
    KL_CRITICAL << quoted(query.lastQuery());
    KL_CRITICAL << CDBSecretMask::boundValuesText(query);
    KL_CRITICAL << quoted(query.lastError().text());
    // Either the connection was lost outside a transaction, and the statement
    // did not run, or the check throws.
    checkLastError(query);
    return false;
}

bool CDBConnection::isConnectionLost(const QSqlError& error) const
{
    if (!error.isValid())
        return false;
    const int number = errorNumber(error);
    return number == s_ServerGoneError || number == s_ServerLostError || number == s_UnknownStatementHandler ||
           number == s_ReconnectReported;
}

QString CDBConnection::errorMessage(const char* kind, const QSqlError& error) const
{
    return QStringLiteral("%1 caused by %2 - %3").arg(QString::fromLatin1(kind), m_ConnectionName, error.text());
}

void CDBConnection::raiseLostTransaction(const QSqlError& error)
{
    // The server has rolled the transaction back with the session; whatever
    // ran after it ran in a new session. Only a rollback by the owner is right.
    m_InTransaction = false;
    m_TransactionSessionID = -1;
    clearActiveQueries(nullptr);
    KL_CRITICAL << "server connection lost inside a transaction:" << quoted(error.text());
    const QByteArray message = errorMessage("TransactionError", error).toLatin1();
    raiseCDataBaseTransactionError("checkLastError", __FILE__, __LINE__, message.constData(), 3, errorNumber(error),
                                   nullptr);
}

bool CDBConnection::checkLastError(QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    if (isConnectionLost(error)) {
        if (m_InTransaction)
            raiseLostTransaction(error);
        KL_DEBUG << "found reconnect... need to clear all active queries";
        // Every prepared statement of the lost session is gone on the server,
        // this one included: its owner prepares it again on its next use.
        clearActiveQueries(nullptr);
        return true;
    }
    checkError(error);
}

void CDBConnection::checkError(const QSqlError& error)
{
    if (!error.isValid()) {
        KL_CRITICAL << "invalid sqlerror";
        const QByteArray message = errorMessage("UnknownError", error).toLatin1();
        raiseCDataBaseError("checkError", __FILE__, __LINE__, message.constData(), 4, errorNumber(error), nullptr);
    }
    clearActiveQueries(nullptr);
    if (m_ConnectionType == s_MySQLConnectionType)
        checkLastErrorMySQL(error);
    else
        checkLastErrorDefault(error);
    const QByteArray message = errorMessage("UnknownError", error).toLatin1();
    raiseCDataBaseError("checkError", __FILE__, __LINE__, message.constData(), 4, errorNumber(error), nullptr);
}

void CDBConnection::checkLastErrorDefault(const QSqlError& error)
{
    const int number = errorNumber(error);
    switch (error.type()) {
    case QSqlError::NoError:
        return;
    case QSqlError::ConnectionError:
        raiseCDataBaseConnectionError("checkLastErrorDefault", __FILE__, __LINE__,
                                      errorMessage("ConnectionError", error).toLatin1().constData(), 1, number,
                                      nullptr);
    case QSqlError::StatementError:
        raiseCDataBaseStatementError("checkLastErrorDefault", __FILE__, __LINE__,
                                     errorMessage("StatementError", error).toLatin1().constData(), 2, number,
                                     nullptr);
    case QSqlError::TransactionError:
        raiseCDataBaseTransactionError("checkLastErrorDefault", __FILE__, __LINE__,
                                       errorMessage("TransactionError", error).toLatin1().constData(), 3, number,
                                       nullptr);
    case QSqlError::UnknownError:
        raiseCDataBaseError("checkLastErrorDefault", __FILE__, __LINE__,
                            errorMessage("UnknownError", error).toLatin1().constData(), 4, number, nullptr);
    }
    raiseCDataBaseError("checkLastErrorDefault", __FILE__, __LINE__,
                        errorMessage("UnknownError", error).toLatin1().constData(), -1, number, nullptr);
}

void CDBConnection::checkLastErrorMySQL(const QSqlError& error)
{
    if (!error.isValid())
        return;
    const int number = errorNumber(error);
    // 2002: no server socket (yet); 2003: no server on the host's port (yet).
    if (m_ServerMayBeAbsent && error.type() == QSqlError::ConnectionError && (number == 2002 || number == 2003)) {
        KL_DEBUG << "database server not reachable (yet):" << quoted(error.text());
    } else {
        KL_CRITICAL << quoted(error.text());
    }
    switch (error.type()) {
    case QSqlError::NoError:
        return;
    case QSqlError::ConnectionError:
        raiseCDataBaseConnectionError("checkLastErrorMySQL", __FILE__, __LINE__,
                                      errorMessage("ConnectionError", error).toLatin1().constData(), 1, number,
                                      nullptr);
    case QSqlError::StatementError:
        switch (number) {
        case 1062:
            raiseCDBDuplicateEntryFound("checkLastErrorMySQL", __FILE__, __LINE__,
                                        errorMessage("StatementError", error).toLatin1().constData(), 206, number,
                                        nullptr);
        case 1179: // command not allowed in a transaction
        case 1180: // error during commit
        case 1181: // error during rollback
        case 1192: // locked tables or active transaction
        case 1196: // non-transactional tables not rolled back
        case 1205: // lock wait time-out
        case 1213: // deadlock
            raiseCDataBaseTransactionError("checkLastErrorMySQL", __FILE__, __LINE__,
                                           errorMessage("TransactionError", error).toLatin1().constData(), 3,
                                           number, nullptr);
        default:
            raiseCDataBaseStatementError("checkLastErrorMySQL", __FILE__, __LINE__,
                                         errorMessage("StatementError", error).toLatin1().constData(), 2, number,
                                         nullptr);
        }
    case QSqlError::TransactionError:
        raiseCDataBaseTransactionError("checkLastErrorMySQL", __FILE__, __LINE__,
                                       errorMessage("TransactionError", error).toLatin1().constData(), 3, number,
                                       nullptr);
    case QSqlError::UnknownError:
        raiseCDataBaseError("checkLastErrorMySQL", __FILE__, __LINE__,
                            errorMessage("UnknownError", error).toLatin1().constData(), 4, number, nullptr);
    }
    raiseCDataBaseError("checkLastErrorMySQL", __FILE__, __LINE__,
                        errorMessage("UnknownError", error).toLatin1().constData(), -1, number, nullptr);
}

bool CDBConnection::checkSelectResult(QSqlQuery& query, int mode)
{
    KL_THROW_ASSERT(query.isSelect());
    if (!query.isActive()) {
        checkLastError(query);
        return false;
    }
    switch (mode) {
    case eNoRow:
        return !query.first();
    case eExactlyOneRow:
        if (!query.first())
            return false;
        if (query.next()) {
            query.first();
            return false;
        }
        query.first();
        KL_THROW_ASSERT(query.isValid());
        return true;
    case eAtLeastOneRow:
        if (!query.first())
            return false;
        KL_THROW_ASSERT(query.isValid());
        return true;
    default:
        return false;
    }
}

bool CDBConnection::checkRowsAffected(QSqlQuery& query, int mode)
{
    KL_THROW_ASSERT(!query.isSelect());
    if (!query.isActive()) {
        checkLastError(query);
        return false;
    }
    const int rows = query.numRowsAffected();
    switch (mode) {
    case eNoRow:
        return rows == 0;
    case eExactlyOneRow:
        return rows == 1;
    case eAtLeastOneRow:
        return rows > 0;
    default:
        return false;
    }
}

int CDBConnection::numRowsAffected(QSqlQuery& query)
{
    KL_THROW_ASSERT(!query.isSelect());
    if (!query.isActive()) {
        checkLastError(query);
        return -1;
    }
    return query.numRowsAffected();
}

int CDBConnection::rowCount(QSqlQuery& query)
{
    KL_THROW_ASSERT(query.isSelect());
    if (!query.isActive()) {
        checkLastError(query);
        return -1;
    }
    int count = 0;
    if (m_SizeQueriesSupported)
        count = query.size();
    else if (query.last())
        count = query.at() + 1;
    if (count >= 1) {
        query.first();
        KL_THROW_ASSERT(query.isValid());
    }
    return count;
}

bool CDBConnection::lastInsertID(QSqlQuery& query, unsigned int& id)
{
    KL_THROW_ASSERT(!query.isSelect());
    if (!query.isActive()) {
        checkLastError(query);
        return false;
    }
    const QVariant vid = query.lastInsertId();
    if (!vid.isValid())
        return false;
    KL_THROW_ASSERT(vid.canConvert(QVariant::UInt));
    id = vid.toUInt();
    return true;
}

bool CDBConnection::execBatch(QSqlQuery& query, QSqlQuery::BatchExecutionMode mode)
{
    KL_THROW_ASSERT(m_BatchOperationsSupported);
    m_ActiveQueries.insert(&query);
    m_LastQuery = query.lastQuery();
    failIfInjected(query);
    if (query.execBatch(mode))
        return true;
    checkLastError(query);
    return false;
}

qlonglong CDBConnection::serverSessionID()
{
    if (m_ConnectionType != s_MySQLConnectionType)
        return -1;
    // The client library knows its session: asking the server would cost a
    // round trip at every begin and commit. After the library re-established
    // a lost connection on its own, it holds the new session's id.
    const QVariant handle = getConnection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "MYSQL*") != 0)
        return -1;
    MYSQL* const mysql = *static_cast<MYSQL* const*>(handle.constData());
    if (mysql == nullptr)
        return -1;
    return qlonglong(mysql_thread_id(mysql));
}

bool CDBConnection::beginTransaction()
{
    QSqlDatabase conn = getConnection();
    KL_THROW_ASSERT((conn.isValid()) && (conn.isOpen()));
    m_InTransaction = true;
    if (conn.transaction()) {
        // Taken once the transaction has begun (beginning may itself have
        // re-established a lost connection): a session that changes from
        // here to the commit has lost the transaction.
        m_TransactionSessionID = serverSessionID();
        return true;
    }
    m_InTransaction = false;
    m_TransactionSessionID = -1;
    checkError(conn.lastError());
}

bool CDBConnection::commitTransaction()
{
    QSqlDatabase conn = getConnection();
    KL_THROW_ASSERT((conn.isValid()) && (conn.isOpen()));
    // A statement of the transaction may have re-established a lost
    // connection: a commit now would commit an empty transaction of a new session.
    if (sessionChangedSinceBegin())
        raiseSessionLostInTransaction();
    m_InTransaction = false;
    if (conn.commit()) {
        // The commit itself may have been the statement that re-established it.
        if (sessionChangedSinceBegin())
            raiseSessionLostInTransaction();
        m_TransactionSessionID = -1;
        return true;
    }
    m_InTransaction = true;
    const QSqlError error = conn.lastError();
    // The session went with the connection, and its transaction with it.
    if (isConnectionLost(error))
        raiseLostTransaction(error);
    checkError(error);
}

bool CDBConnection::sessionChangedSinceBegin()
{
    return m_TransactionSessionID >= 0 && serverSessionID() != m_TransactionSessionID;
}

void CDBConnection::raiseSessionLostInTransaction()
{
    m_InTransaction = false;
    m_TransactionSessionID = -1;
    clearActiveQueries(nullptr);
    KL_CRITICAL << "server session changed inside a transaction; it was rolled back by the server";
    const QByteArray message = QStringLiteral("TransactionError caused by %1 - server connection lost, transaction rolled back")
                                   .arg(m_ConnectionName)
                                   .toLatin1();
    raiseCDataBaseTransactionError("commitTransaction", __FILE__, __LINE__, message.constData(), 3, s_ServerLostError,
                                   nullptr);
}

bool CDBConnection::rollbackTransaction()
{
    QSqlDatabase conn = getConnection();
    KL_THROW_ASSERT((conn.isValid()) && (conn.isOpen()));
    m_InTransaction = false;
    if (conn.rollback()) {
        m_TransactionSessionID = -1;
        return true;
    }
    m_InTransaction = true;
    checkError(conn.lastError());
}
