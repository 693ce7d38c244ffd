#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class AEvent;
class CDBHistoryAPI;
class CHistoryItem;

// Turns the events the history keeps (file, folder, version, member, space
// and error events) into history items and stores them through its own
// history store. It decides which events are recorded, completes each item
// with the ids, names and texts it needs from the database, and says whether
// an item was written. Used from one thread only (the core's).
class CHistoryFactory : public QObject
{
    Q_OBJECT

public:
    // The history type and flags of an event class; false for a class the
    // history does not record.
    static bool kindOfClass(quint8 classCode, quint32& type, quint32& flags);

    CHistoryFactory();
    ~CHistoryFactory() override;

    // No database work after this: every later event answers -1.
    void endDataBase();
    // 1 written, 0 not recorded (an inactive space, a duplicate error) or a
    // step failed, -1 no event, ended, or a class the history does not keep.
    // The item is filled in place, also when the answer is 0.
    int eventToDatabase(AEvent* event, CHistoryItem& item);

public slots:
    void addActiveSpace(quint32 spaceID);

protected:
    // The store, created on first use.
    virtual CDBHistoryAPI* getDatabase();

private:
    struct TWork
    {
        quint32 fileID = 0;
        quint32 versionID = 0;
        QByteArray globalFileID;
        QByteArray globalVersionID;
    };

    bool passesSpaceFilter(AEvent* event) const;
    int store(AEvent* event, CHistoryItem& item);
    bool lookUp(AEvent* event, CHistoryItem& item, TWork& work);
    bool lookUpFile(quint32 spaceID, const QByteArray& globalFileID, TWork& work);
    bool lookUpFolder(quint32 spaceID, const QByteArray& globalFileID, TWork& work);
    bool lookUpVersion(quint32 spaceID, const QByteArray& globalVersionID, TWork& work);
    bool storedName(quint32 spaceID, const QByteArray& globalFileID, QString& name);
    // The stored name where the event carries no name; an unreadable one is an empty value.
    bool fallbackName(quint32 spaceID, const QByteArray& globalFileID, QString& name);
    // Step 9: the text, the pairs and the checks; false ends the call with 0.
    bool completeText(AEvent* event, CHistoryItem& item, const TWork& work);
    bool spaceErrorText(AEvent* event, CHistoryItem& item);

    bool m_Ended = false;
    QList<quint32> m_ActiveSpaces;
    CDBHistoryAPI* m_Database = nullptr;
};
