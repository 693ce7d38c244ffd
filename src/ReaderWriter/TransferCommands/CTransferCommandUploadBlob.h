#pragma once

#include "ReaderWriter/TransferCommands/ATransferCommand.h"

class CUpload;

// A blob (or published version) to send to the space's depot.
class CTransferCommandUploadBlob : public ATransferCommand
{
    Q_OBJECT

public:
    CTransferCommandUploadBlob() = default;
    CTransferCommandUploadBlob(const CTransferCommandUploadBlob& other);

    int getCommandType() const override { return eUploadBlob; }
    // Without an upload these only report it: an upload is never forced.
    void start() override;
    void abort() override;
    void reset() override;
    bool hasOperationCapability() override { return false; }

    // The blob's global id (the upload queue's File), or a published version's file name.
    QString getFileName() const { return m_FileName; }
    void setFileName(const QString& name) { m_FileName = name; }
    QString getParentGlobalID() const { return m_ParentGlobalID; }
    void setParentGlobalID(const QString& id) { m_ParentGlobalID = id; }
    QString getRealFileName() const { return m_RealFileName; }
    void setRealFileName(const QString& name) { m_RealFileName = name; }
    quint32 getVersionID() const { return m_VersionID; }
    void setVersionID(quint32 id) { m_VersionID = id; }
    CUpload* getUpload() const;
    void setUpload(CUpload* upload);

private:
    QString m_FileName;
    QString m_ParentGlobalID;
    QString m_RealFileName;
    quint32 m_VersionID = 0;
};
