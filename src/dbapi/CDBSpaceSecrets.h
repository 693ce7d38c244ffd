#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class CDBSpaceEntry;
class QSqlQuery;

// The space key and the space password as tbl_space keeps them: encrypted for
// the account with the user-specific crypter (the registered user name and the
// settings-file key), as the depot credentials are, so that the database never
// holds them in the clear. The key column keeps the crypter's stored form; the
// password column, a text column, the Base64 text of that form. Null and empty
// values stay as they are: there is nothing to hide.
class CDBSpaceSecrets
{
public:
    // The registered user whose account encrypts the secrets of every space
    // row of the process; set once the account is known.
    static void setAccountName(const QString& userName);
    static QString accountName();

    // The process's account and the settings-file key.
    CDBSpaceSecrets();
    CDBSpaceSecrets(const QString& userName, const QString& passPhrase);

    // Key bytes to their stored form and back.
    bool encryptKey(const QVariant& plain, QVariant& stored) const;
    bool decryptKey(const QVariant& stored, QVariant& plain) const;
    // Password text to its stored text and back.
    bool encryptPassword(const QVariant& plain, QVariant& stored) const;
    bool decryptPassword(const QVariant& stored, QVariant& plain) const;
    // Both secrets of a space row, in place; on failure the record is unchanged.
    bool encrypt(CDBSpaceEntry& space) const;

    // The one read path of the secrets: the values of the current row of a
    // statement on tbl_space, the stored forms of the key at `keyColumn` and
    // of the password at `passwordColumn` (-1 where the statement does not
    // select it) replaced by their plain values. When a secret does not
    // decrypt for the account, both are null values and the result is false:
    // a stored form never passes for the secret itself.
    bool readRow(const QSqlQuery& row, int keyColumn, int passwordColumn, QVariantList& values) const;

private:
    bool encryptBytes(const QByteArray& plain, QByteArray& stored) const;
    bool decryptBytes(const QByteArray& stored, QByteArray& plain) const;

    QString m_UserName;
    QString m_PassPhrase;
};
