#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class QDomDocument;
class QXmlStreamWriter;

// The recovery file of one space: everything needed to get at the space
// again from scratch, encrypted for the account, one file per space in the
// recovery folder of the user data folder (a copy can go to a folder of the
// user's choice). The static operations work on the folder.
class CNQVManager
{
public:
    CNQVManager() = default;

    // The recovery folder followed by "<user>_<space>_<dd.MM.yyyy>.nqv";
    // empty when an argument is missing or a name cannot be a file name.
    static QString buildFileName(const QString& userName, const QString& spaceName, const QDate& date);
    // As buildFileName, but never the file of another space: when that name
    // holds a recovery file of another global space id, "_2", "_3" ... go
    // before the extension. Empty as buildFileName, or when no name is free.
    static QString buildFileNameForSpace(const QString& userName, const QString& spaceName, const QDate& date,
                                         const QString& globalSpaceID);
    // A new record read from the file, owned by the caller; null on failure.
    static CNQVManager* createFromFile(const QString& path);
    // Appends a record of every readable file of the recovery folder.
    static bool loadInNQVFiles(QList<CNQVManager*>& records);
    static bool findNQVForSpace(const QList<CNQVManager*>& records, const QString& globalSpaceID, QString& path);
    // False, and the file stays as it is, when the space model does not know
    // the space or its URL.
    static bool updateSpaceURLByGlobalSpaceID(const QList<CNQVManager*>& records, const QString& globalSpaceID);
    static bool deleteNQVFileByGlobalSpaceID(const QList<CNQVManager*>& records, const QString& globalSpaceID);

    // Completes the fields still empty from the record's file; true without
    // change when there is no file. A file of another global space id is
    // not merged into the record: false.
    bool readFromFile();
    bool saveToFile();

    QString m_FilePath;
    QString m_SpaceName;
    QString m_SpaceURL;
    QString m_GlobalSpaceID;
    QByteArray m_SpaceKey;
    QString m_GlobalOwnerID;
    QString m_SpacePassword;
    quint32 m_SpaceVersion = 0;
    QString m_SpaceType;
    qint32 m_SpaceRights = 0;
    QString m_OriginalName;
    QString m_GlobalOwnerName;
    // The regular space version as received; not stored in the file.
    QString m_SpaceVersionRegularText;
    QString m_SpacePath;
    bool m_OnlyMeta = false;
    bool m_OnlyCurrent = false;
    QByteArray m_GlobalDepotID;
    quint32 m_SpaceVersionRegular = 0;
    quint32 m_VersionCount = 0;
    qint32 m_Authentication = 0;
    quint32 m_LogPageSize = 0;

private:
    // Decrypts with the current key, else with a former one (then
    // underFormerKey is set).
    static bool readDocument(const QString& path, QDomDocument& document, bool* underFormerKey = nullptr);
    static bool rewriteUnderCurrentKey(const QString& path, const QDomDocument& document);
    // Writes every file of the recovery folder and of the user's copy folder
    // that is under a former key again under the current one; then the
    // installation's own key goes. False when a file could not be rewritten.
    static bool rewriteFormerFiles();
    static CNQVManager* findRecord(const QList<CNQVManager*>& records, const QString& globalSpaceID);
    bool fillFrom(const QDomDocument& document);
    void writeDocument(QXmlStreamWriter& writer) const;
};
