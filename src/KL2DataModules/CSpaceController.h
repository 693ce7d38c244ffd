#pragma once

#include <QObject>
#include <QString>
#include <memory>

class CDBSpaceModelAPI;
class CSpaceEntry;

// Loads the spaces of the local database into the space query object, which
// every module asks about a space: its root, key, depot, rights and state.
// A space the local user may not change files in is announced read-only.
class CSpaceController : public QObject
{
    Q_OBJECT

public:
    explicit CSpaceController(const QString& databaseName = QString());
    ~CSpaceController() override;

public slots:
    // Replaces what the query object knows by the database's spaces; the
    // number of spaces the last query read.
    int onInitModel();

signals:
    void doSetReadOnlySpace(quint32 spaceID);

private:
    CDBSpaceModelAPI* database();
    void logSpace(const CSpaceEntry& space) const;

    QString m_DatabaseName;
    std::unique_ptr<CDBSpaceModelAPI> m_Database;
};
