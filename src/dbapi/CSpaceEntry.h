#pragma once

#include <QString>
#include <QtGlobal>

// One space as the space model reads it from tbl_space with its root entry and
// the local user's rights. Only the fields the start-up checks read are held
// so far; the others of the model come with the space model.
class CSpaceEntry
{
public:
    CSpaceEntry() = default;
    virtual ~CSpaceEntry() = default;

    quint32 getID() const { return m_ID; }
    void setID(quint32 id) { m_ID = id; }
    QString getSpaceName() const { return m_SpaceName; }
    void setSpaceName(const QString& name) { m_SpaceName = name; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& id) { m_GlobalID = id; }
    QString getURL() const { return m_URL; }
    void setURL(const QString& url) { m_URL = url; }
    QString getSpaceRoot() const { return m_SpaceRoot; }
    void setSpaceRoot(const QString& root) { m_SpaceRoot = root; }
    quint32 getSpaceStatus() const { return m_SpaceStatus; }
    void setSpaceStatus(quint32 status) { m_SpaceStatus = status; }
    quint32 getSpaceError() const { return m_SpaceError; }
    void setSpaceError(quint32 error) { m_SpaceError = error; }
    quint8 getDeleted() const { return m_Deleted; }
    void setDeleted(quint8 deleted) { m_Deleted = deleted; }
    quint8 getTransferEnabled() const { return m_TransferEnabled; }
    void setTransferEnabled(quint8 enabled) { m_TransferEnabled = enabled; }
    quint32 getRootFileID() const { return m_RootFileID; }
    void setRootFileID(quint32 id) { m_RootFileID = id; }
    // The local user's rights (the member row's UserType); bit 1024 is the
    // right to change files.
    qint32 getUserRights() const { return m_UserRights; }
    void setUserRights(qint32 rights) { m_UserRights = rights; }

private:
    quint32 m_ID = 0;
    QString m_SpaceName;
    QString m_GlobalID;
    QString m_URL;
    QString m_SpaceRoot;
    quint32 m_SpaceStatus = 0;
    quint32 m_SpaceError = 0;
    quint8 m_Deleted = 0;
    quint8 m_TransferEnabled = 1;
    quint32 m_RootFileID = 0;
    qint32 m_UserRights = 0;
};
