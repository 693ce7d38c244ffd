#pragma once

#include <QString>

#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

// A file got a new name in its folder.
class CEventFileRenamed : public CEventsFile
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 4;
    static constexpr int kVersion = 1000;

    explicit CEventFileRenamed(QObject* parent = nullptr);

    QDataStream& serializeObject(QDataStream& stream) override;
    QDataStream& deSerializeObject(QDataStream& stream, quint8 version) override;
    void serializeXml(CSerializeXmlFactory* visitor) override;
    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileRenamed* clone() const override;

    QString getNewFileName() const;
    void setNewFileName(const QString& newFileName);

protected:
    CEventFileRenamed(const CEventFileRenamed& other);

    QString m_NewFileName = QStringLiteral("");
};
