#pragma once

#include <QList>
#include <QStringList>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file was taken out of the trash while folders of its former path were deleted
// too; those folders are listed and restored with it.
class CEventFileRecoveredFromTrash : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 69;
    static constexpr int kVersion = 1000;

    explicit CEventFileRecoveredFromTrash(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileRecoveredFromTrash* clone() const override;

    QList<quint32>& getLocalFileIDs();
    void addLocalFileID(quint32 id);
    void addLocalFileIDs(const QList<quint32>& ids);
    void clearLocalFileIDs();
    QStringList& getGlobalFileIDs();
    void addGlobalFileID(const QString& id);
    void addGlobalFileIDs(const QStringList& ids);
    void clearGlobalFileIDs();

protected:
    CEventFileRecoveredFromTrash(const CEventFileRecoveredFromTrash& other);

    QList<quint32> m_LocalFileIDs;
    QStringList m_GlobalFileIDs;
};
