#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A folder was moved to another parent folder under the same name.
class CEventFolderMoved : public CEventsFile
{
public:
    static constexpr quint8 kClassType = 11;
    static constexpr int kVersion = 1000;

    explicit CEventFolderMoved(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFolderMoved* clone() const override;

    QString getNewPath() const;
    void setNewPath(const QString& newPath);
    QList<quint32>& getLocalFileIDs();
    void addLocalFileID(quint32 id);
    void addLocalFileIDs(const QList<quint32>& ids);
    void clearLocalFileIDs();
    QStringList& getGlobalFileIDs();
    void addGlobalFileID(const QString& id);
    void addGlobalFileIDs(const QStringList& ids);
    QString getTargetParentFileId() const;
    void setTargetParentFileId(const QString& targetParentFileId);
    quint32 getTargetParentLocalID() const;
    void setTargetParentLocalID(quint32 targetParentLocalID);

protected:
    CEventFolderMoved(const CEventFolderMoved& other);

    QString m_NewPath = QStringLiteral("");
    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
    QString m_TargetParentFileId = QStringLiteral("");
    quint32 m_TargetParentLocalID = 0;
};
