#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPIFrame.h"
#include "dbapi/CDBEventQueuesAPI.h"
#include "dbapi/CDBFileChangesAPI.h"
#include "dbapi/CDBFileRowsAPI.h"
#include "dbapi/CDBListingsAPI.h"
#include "dbapi/CDBMemberRowsAPI.h"
#include "dbapi/CDBMessageRowsAPI.h"
#include "dbapi/CDBSchemaAPI.h"
#include "dbapi/CDBSpaceCountsAPI.h"
#include "dbapi/CDBSpaceRowsAPI.h"
#include "dbapi/CDBTransferQueuesAPI.h"
#include "dbapi/CDBVersionRowsAPI.h"
#include "dbapi/CDBVersionStateAPI.h"
#include "dbapi/CDBVersionTreeAPI.h"

class CDBUserEntry;

// The database access object of one owner: the frame (CDBAPIFrame) with one
// base per table or concern, each with its statements and the operations on
// them, and here the operations that span tables.
//
// Operations of several statements join the transaction open on the
// connection or run in one of their own (runInTransaction): all their
// changes take effect, or, on an exception, none of the ones they began.
class CDBAPI : public virtual CDBFileRowsAPI,
               public virtual CDBFileChangesAPI,
               public virtual CDBVersionRowsAPI,
               public virtual CDBVersionStateAPI,
               public virtual CDBVersionTreeAPI,
               public virtual CDBMemberRowsAPI,
               public virtual CDBEventQueuesAPI,
               public virtual CDBTransferQueuesAPI,
               public virtual CDBSpaceRowsAPI,
               public virtual CDBMessageRowsAPI,
               public virtual CDBSpaceCountsAPI,
               public virtual CDBListingsAPI,
               public virtual CDBSchemaAPI
{
public:
    // An empty database name selects the default schema kl2.
    CDBAPI(const QString& name, const QString& databaseName);
    // As above, on a connection with the given settings (another server, a test's socket).
    CDBAPI(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings);
    ~CDBAPI() override;

    void cleanUpRessources() override;
    // The statement catalogue (CDBStatementCatalogue): one line per entry,
    // "label" + statement text + "\n", preparing every listed statement.
    QString listPreparedStatements() override;
    // The accessor names of every statement, in listing order.
    static QStringList statementNames();
    // Every statement of the object with its text, catalogue or not (diagnostics).
    QString listAllStatements();

    // ---- space rows with their root entry ------------------------------------------------------
    // The space row and its root entry, both or neither.
    bool createSpaceWithRoot(const QString& spaceName, const QString& originalName, const QString& localName,
                             const QString& url, const QByteArray& globalID, const QString& spaceRoot,
                             const QByteArray& rootGlobalID, const QByteArray& spaceKey, quint32 depotType,
                             const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                             const QByteArray& depotPassword, quint32& spaceID, quint32& rootFileID,
                             quint32 spaceVersion, quint32 syncStatus, quint32 pollInterval, qint32 priority,
                             const QString& markerID, quint32 versionCount, quint32 downloadContent);
    // Refuses ("Space already exists in Database") a space whose name and root, or global ID, are known.
    bool createSpace(quint32& spaceID, const QString& spaceName, const QString& originalName,
                     const QString& localName, const QString& url, const QByteArray& globalID, quint32 localUser,
                     const QString& spaceRoot, quint32 spaceOwner, quint32 pollInterval, qint32 priority,
                     const QByteArray& spaceKey, quint32 spaceVersion, const QDateTime& lastSuccess,
                     const QDateTime& lastFailure, quint32 depotType, quint64 restoreID,
                     const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                     const QByteArray& depotPassword, quint32 transferEnabled, quint32 downloadContent,
                     quint32 syncStatus, quint32 spaceStatus, quint32 spaceError, quint32 deleted,
                     const QString& markerID, quint32 versionCount);
    // A second root entry made meanwhile by another writer is 30 / 301.
    bool createRoot(quint32 spaceID, const QByteArray& rootGlobalID, const QDateTime& created, quint32& rootFileID);

    // ---- deletion of a space -----------------------------------------------------------------------
    // Every row of the space, in one transaction (its own unless the caller has
    // one open); members known from no other space stay, without a space.
    bool deleteSpace(quint32 spaceID);

    // ---- space counters ----------------------------------------------------------------------------
    // Number and size of the live (trashed) files, the size recomputed when the number changed.
    bool getSpaceDetails(quint32 spaceID, quint32& fileCount, quint64& size);
    bool getSpaceTrashDetails(quint32 spaceID, quint32& fileCount, quint64& size);

    // ---- version numbers and conflicts -------------------------------------------------------------
    // The client's own version came back through the server log: the next positive number.
    bool setVersionNumber(quint32 spaceID, const QByteArray& fileGlobalID, const QByteArray& versionGlobalID);
    // Resolves the listed versions; the file's mark goes when no conflicted version is left.
    bool resolveConflict(quint32 spaceID, quint32 fileID, const QList<quint32>& versionIDs);

    // ---- members with their profile ----------------------------------------------------------------
    // Ends with false at the first step that did not succeed.
    bool storeUserData(const CDBUserEntry& user, const QString& email, const QString& storeForwardToClear,
                       const QString& storeForwardToStore, bool ownerIsSet, quint32& userID);
    bool inviteUserByRegServer(quint32 spaceID, const QString& userName, const QString& regServerName,
                               quint32 userType, quint32& userID);
    bool inviteUserByEmail(quint32 spaceID, const QString& email, const QString& regServerName, quint32 userType,
                           quint32& userID);
};
