#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class AClientMessage;

// Reads one message package file: the header (creator, message count, crypt
// version), the encrypted body with its client messages, and the blobs that
// travel inside the package, paired with the extended global ids of the
// messages that carry them. It stores nothing and knows no thread: the caller
// hands in how to decrypt a body and whether to go on.
//
// Every failure is logged here with the package's own texts; the results are
// those of the download listener (1 read, 2 dropped, 3 kept for a later attempt,
// 4 stopped before the end, kept as it is, 5 damaged: set aside, since reading
// the same bytes again can only fail again).
class CMessagePackageReader
{
public:
    using TDecrypt = std::function<bool(const QByteArray& body, QByteArray& plainBody)>;
    using TKeepGoing = std::function<bool()>;

    enum TResult
    {
        eRead = 1,
        eDropped = 2,
        eKept = 3,
        eStopped = 4,
        eDamaged = 5
    };

    static const QString kCryptVersion;

    CMessagePackageReader(quint32 spaceID, TDecrypt decrypt, TKeepGoing keepGoing);
    ~CMessagePackageReader();
    CMessagePackageReader(const CMessagePackageReader&) = delete;
    CMessagePackageReader& operator=(const CMessagePackageReader&) = delete;

    // The header and the body with its messages: eRead, eKept, eStopped or eDamaged.
    int readMessages(QDataStream& file);
    // The client messages of a plain body; false when the body cannot be read,
    // because it is of a newer format (needsNewerReader) or damaged.
    bool readBodyMessages(QDataStream& body, qint32 count);
    // The blob section after the body: eRead when its blobs pair up with the
    // included ids, eDropped when the section is inconsistent, eStopped.
    int readBlobs(QDataStream& file, const QString& fileName, quint32 rowID);

    // "VERSION_" and a number: the form every writer of packages names its format in.
    static bool isVersionOfPackageForm(const QString& cryptVersion);

    // The package is of a format this version cannot read: its space must wait.
    bool needsNewerReader() const { return m_NeedsNewerReader; }
    const QString& getCreator() const { return m_Creator; }
    const QList<AClientMessage*>& getMessages() const { return m_Messages; }
    // Sorted; the i-th id owns the i-th blob of the package.
    const QStringList& getIncludedBlobIDs() const { return m_IncludedBlobIDs; }
    QMap<QString, QByteArray>& getBlobs() { return m_Blobs; }

private:
    quint32 m_SpaceID;
    TDecrypt m_Decrypt;
    TKeepGoing m_KeepGoing;
    bool m_NeedsNewerReader = false;
    bool m_Stopped = false;
    QString m_Creator;
    QList<AClientMessage*> m_Messages;
    QStringList m_IncludedBlobIDs;
    QMap<QString, QByteArray> m_Blobs;
};
