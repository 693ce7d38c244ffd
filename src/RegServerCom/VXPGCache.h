#pragma once

#include <QByteArray>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include "RegServerCom/CSError.h"

// The device's key store: its own key pair (kept as a PRIVATE key block,
// the private value locked by the device-key password) and the public keys
// of its peers, persisted in one store file. The registration clients share
// one process-wide store (instance()); the first initialisation wins.
// Operations fill the caller's CSError on failure and never throw.
class VXPGCache
{
public:
    static constexpr int kErrorExists = -29733;
    static constexpr int kErrorNotFound = -29734;
    static constexpr int kErrorNotInitialized = -29737;

    VXPGCache();
    virtual ~VXPGCache();
    VXPGCache(const VXPGCache&) = delete;
    VXPGCache& operator=(const VXPGCache&) = delete;

    static VXPGCache& instance();

    bool initialize(const QByteArray& passphrase, const QString& path, CSError& error);
    bool isInitialized() const;
    bool keyExists(const QByteArray& name);
    bool createKey(const QByteArray& name, const QByteArray& comment, const QByteArray& deviceName,
                   const QByteArray& keyPassword, CSError& error);
    QByteArray exportPublicKey(const QByteArray& name, CSError& error);
    bool importKey(const QByteArray& block, CSError& error);
    bool deleteKey(const QByteArray& name, CSError& error);
    QByteArray encryptFor(const QByteArray& data, const QByteArray& name, CSError& error);
    QByteArray decrypt(const QByteArray& message, const QByteArray& keyPassword, CSError& error);
    // The stored block of a name (empty when there is none).
    QByteArray blockOf(const QByteArray& name);
    // The owner (device name) and public value a key block carries.
    bool readPublic(const QByteArray& block, QByteArray& owner, QByteArray& publicValue, CSError& error);

    // The copy a damaged store file is kept in before it is written anew.
    static QString damagedCopyPath(const QString& path) { return path + QStringLiteral(".damaged"); }

private:
    struct TEntry
    {
        int m_Id = 0;
        QByteArray m_Name;
        QByteArray m_Date;
        QByteArray m_Block;
    };

    bool load(CSError& error);
    bool save(CSError& error);
    void parse(const QByteArray& text);
    int indexOfName(const QByteArray& name) const;
    // The stored block of the key of that name and the store's passphrase,
    // read under the lock; false with the error set when there is none.
    bool namedBlock(const QByteArray& name, QByteArray& block, QByteArray& passphrase, CSError& error) const;
    int indexOfId(int id) const;
    static QByteArray now();

    mutable QReadWriteLock m_Lock;
    bool m_Initialized = false;
    QByteArray m_Passphrase;
    QString m_Path;
    QList<TEntry> m_Entries;
    int m_HighestId = -1;
};
