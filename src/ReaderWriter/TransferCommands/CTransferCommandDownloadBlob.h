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

    QString getFileName() const { return m_FileName; }
    void setFileName(const QString& name) { m_FileName = name; }
    quint64 getBlobSize() const { return m_BlobSize; }
    void setBlobSize(quint64 size) { m_BlobSize = size; }
    bool isMessage() const { return m_Message; }
    void setMessage(bool message) { m_Message = message; }
    void setDownload(CDownload* download);
    // A message file missing from its log page is looked for once in the
    // page still being written.
    bool isChangedToLastLog() const { return m_ChangedToLastLog; }
    void setChangedToLastLog(bool changed) { m_ChangedToLastLog = changed; }
    void changeToLastLog();

private:
    QString m_FileName;
    quint64 m_BlobSize = 0;
    bool m_Message = false;
    bool m_ChangedToLastLog = false;
};
