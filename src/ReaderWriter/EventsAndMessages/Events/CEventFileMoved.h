#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was moved into another folder under its name.
class CEventFileMoved : public CEventsFile
{
public:
    static constexpr quint8 kClassType = 6;
    static constexpr int kVersion = 1000;

    explicit CEventFileMoved(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileMoved* clone() const override;

    // The target folder's path and name, ending with "/".
    QString getNewPath() const;
    void setNewPath(const QString& newPath);
    QString getTargetParentFileId() const;
    void setTargetParentFileId(const QString& targetParentFileId);
    quint32 getTargetParentLocalID() const;
    void setTargetParentLocalID(quint32 targetParentLocalID);

protected:
    CEventFileMoved(const CEventFileMoved& other);

    QString m_NewPath = QStringLiteral("");
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
