#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was taken out of the trash back into a folder.
class CEventFileUndeleted : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 5;
    static constexpr int kVersion = 1000;

    explicit CEventFileUndeleted(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileUndeleted* clone() const override;

    QString getNewPath() const;
    void setNewPath(const QString& newPath);
    QString getNewName() const;
    void setNewName(const QString& newName);
    QString getTargetParentFileId() const;
    void setTargetParentFileId(const QString& targetParentFileId);
    quint32 getTargetParentLocalID() const;
    void setTargetParentLocalID(quint32 targetParentLocalID);

protected:
    CEventFileUndeleted(const CEventFileUndeleted& other);

    QString m_NewPath = QStringLiteral("");
    QString m_NewName = QStringLiteral("");
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
