#pragma once

#include <QString>

class QSettings;

// The option file "klstart.ini" of the local database server: written
// complete when it is missing, and repaired where it depends on this
// installation's folders when it exists. The server reads it as its defaults
// file, so it holds only options the server accepts.
//
// The object lives for one check: construct, checkSettings, destroy. The
// changes reach the disk at the latest when it is destroyed.
class CDatabaseIniFile
{
public:
    CDatabaseIniFile();
    virtual ~CDatabaseIniFile();
    CDatabaseIniFile(const CDatabaseIniFile&) = delete;
    CDatabaseIniFile& operator=(const CDatabaseIniFile&) = delete;

    void checkSettings();
    // Writes pending changes now.
    void sync();

    // Cache sizes in MiB, from the size of the file table.
    int getRecordCacheSize() const { return m_RecordCacheSize; }
    int getIndexCacheSize() const { return m_IndexCacheSize; }

    // The options compared with the file: the value in the file, empty when
    // the key is missing, a null string without a settings object.
    QString getSocket() const;
    QString getBasedir() const;
    QString getDatadir() const;
    QString getTmpdir() const;
    QString getSqlMode() const;
    QString getWaitTimeout() const;
    QString getMaxAllowedPacket() const;
    QString getLcMessagesDir() const;
    QString getInnodbBufferPoolSize() const;
    QString getBindAddress() const;
    QString getUser() const;

    void setSocket(const QString& value);
    void setInitConnect(const QString& value);
    void setBasedir(const QString& value);
    void setDatadir(const QString& value);
    void setTmpdir(const QString& value);
    void setCharacterSetServer(const QString& value);
    void setCollationServer(const QString& value);
    void setDefaultStorageEngine(const QString& value);
    void setSqlMode(const QString& value);
    void setMaxConnections(unsigned int value);
    void setQueryCacheSize(unsigned int value);
    void setTableOpenCache(unsigned int value);
    void setTmpTableSize(const QString& value);
    void setThreadCacheSize(unsigned int value);
    void setSortBufferSize(const QString& value);
    void setPidFile(const QString& value);
    void setWaitTimeout(const QString& value);
    void setLogOutput(const QString& value);
    void setMaxAllowedPacket(const QString& value);
    void setLcMessagesDir(const QString& value);
    void setInnodbBufferPoolSize(const QString& value);
    void setInnodbFlushLogAtTrxCommit(unsigned int value);
    void setBindAddress(const QString& value);
    void setUser(const QString& value);

    // The size of a table file in MiB plus 2, bounded by 8 and the maximum;
    // 8 when the file is missing.
    static int cacheSizeOf(const QString& path, int maximum);
    // The server's caches for the tables below schemaFolder, in MiB: the
    // engine's one pool holds both.
    static int recordCacheSizeFor(const QString& schemaFolder);
    static int indexCacheSizeFor(const QString& schemaFolder);

private:
    QString read(const QString& key) const;
    void write(const QString& key, const QString& value);
    void write(const QString& key, unsigned int value);
    // Writes the built-in value when the file's value differs (letter case ignored).
    void repair(const QString& key, const QString& builtIn);
    // Options of the original server that this server refuses to start with.
    void removeForeignOptions();
    void writeAll();
    void createTmpFolder() const;

    QString m_Socket;
    QString m_InitConnect;
    QString m_Basedir;
    QString m_Datadir;
    // The server's own folder for temporary tables. A server starting on a
    // shared folder deletes every temporary table file it finds there, the
    // ones another running server is using included.
    QString m_TmpFolder;
    QString m_Tmpdir;
    QString m_CharacterSetServer;
    QString m_CollationServer;
    QString m_DefaultStorageEngine;
    QString m_SqlMode;
    unsigned int m_MaxConnections;
    unsigned int m_QueryCacheSize;
    unsigned int m_TableOpenCache;
    QString m_TmpTableSize;
    unsigned int m_ThreadCacheSize;
    QString m_SortBufferSize;
    QString m_PidFile;
    QString m_WaitTimeout;
    QString m_LogOutput;
    QString m_MaxAllowedPacket;
    QString m_LcMessagesDir;
    QString m_InnodbBufferPoolSize;
    unsigned int m_InnodbFlushLogAtTrxCommit;
    QString m_BindAddress;
    // Set only when the process runs as root, which the server refuses
    // without naming the user to run as.
    QString m_User;
    int m_RecordCacheSize;
    int m_IndexCacheSize;
    QSettings* m_Settings;
};
