#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A folder got a new name in the same parent folder. Its id lists serve this
// machine only: they are neither streamed nor copied.
class CEventFolderRenamed : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 10;
    static constexpr int kVersion = 1000;

    explicit CEventFolderRenamed(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFolderRenamed* clone() const override;

    QString getNewFileName() const;
    void setNewFileName(const QString& newFileName);
    QList<quint32>& getLocalFileIDs();
    void addLocalFileID(quint32 id);
    void addLocalFileIDs(const QList<quint32>& ids);
    void clearLocalFileIDs();
    QStringList& getGlobalFileIDs();
    void addGlobalFileID(const QString& id);
    void addGlobalFileIDs(const QStringList& ids);

protected:
    CEventFolderRenamed(const CEventFolderRenamed& other);

    QString m_NewFileName = QStringLiteral("");
    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
};
