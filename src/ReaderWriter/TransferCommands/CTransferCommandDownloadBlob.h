#pragma once

#include "ReaderWriter/TransferCommands/ATransferCommand.h"

class CDownload;

// A blob or a message file to fetch from the space's depot.
class CTransferCommandDownloadBlob : public ATransferCommand
{
    Q_OBJECT

public:
    CTransferCommandDownloadBlob() = default;
    CTransferCommandDownloadBlob(const CTransferCommandDownloadBlob& other);

    int getCommandType() const override { return eDownload; }
    void start() override;
    void abort() override;
    // A download resumes from what it has: it is never reset.
    void reset() override {}
    bool hasOperationCapability() override;
    // A message not found on its page is looked for on the last log page.
    void changeToLastLog();

    QString getFileName() const { return m_FileName; }
    void setFileName(const QString& name) { m_FileName = name; }
    quint64 getBlobSize() const { return m_BlobSize; }
    void setBlobSize(quint64 size) { m_BlobSize = size; }
    bool isMessage() const { return m_Message; }
    void setMessage(bool message) { m_Message = message; }
    bool isChangedToLastLog() const { return m_ChangedToLastLog; }
    void setChangedToLastLog(bool changed) { m_ChangedToLastLog = changed; }
    void setDownload(CDownload* download);

private:
    QString m_FileName;
    quint64 m_BlobSize = 0;
    bool m_Message = false;
    bool m_ChangedToLastLog = false;
};
