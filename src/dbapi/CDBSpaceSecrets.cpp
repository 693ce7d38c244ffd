#include "dbapi/CDBSpaceSecrets.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QSqlRecord>

#include "IniFile/CGlobalData.h"
#include "cryptography/CUserSpecificDataCrypter.h"
#include "dbapi/CDBSpaceEntry.h"
#include "threading/logging/createLogStream.h"

namespace
{
QMutex s_AccountMutex;
QString s_AccountName;

bool isEmptyValue(const QVariant& value)
{
    return value.isNull() || value.toByteArray().isEmpty();
}
} // namespace

void CDBSpaceSecrets::setAccountName(const QString& userName)
{
    QMutexLocker locker(&s_AccountMutex);
    s_AccountName = userName;
}

QString CDBSpaceSecrets::accountName()
{
    QMutexLocker locker(&s_AccountMutex);
    return s_AccountName;
}

CDBSpaceSecrets::CDBSpaceSecrets()
    : m_UserName(accountName())
    , m_PassPhrase(CGlobalData::instance()->getSettingsFileKey())
{
}

CDBSpaceSecrets::CDBSpaceSecrets(const QString& userName, const QString& passPhrase)
    : m_UserName(userName)
    , m_PassPhrase(passPhrase)
{
}

bool CDBSpaceSecrets::encryptBytes(const QByteArray& plain, QByteArray& stored) const
{
    // A crypter per call: it re-keys its cipher on every use and is not shared between threads.
    CUserSpecificDataCrypter crypter(m_UserName, m_PassPhrase);
    if (!crypter.encrypt(plain, stored)) {
        KL_CRITICAL << "failed to encrypt a space secret for the account";
        return false;
    }
    return true;
}

bool CDBSpaceSecrets::decryptBytes(const QByteArray& stored, QByteArray& plain) const
{
    CUserSpecificDataCrypter crypter(m_UserName, m_PassPhrase);
    if (!crypter.decrypt(stored, plain)) {
        KL_CRITICAL << "failed to decrypt a space secret for the account";
        return false;
    }
    return true;
}

bool CDBSpaceSecrets::encryptKey(const QVariant& plain, QVariant& stored) const
{
    if (isEmptyValue(plain)) {
        stored = plain;
        return true;
    }
    QByteArray form;
    if (!encryptBytes(plain.toByteArray(), form))
        return false;
    stored = form;
    return true;
}

bool CDBSpaceSecrets::decryptKey(const QVariant& stored, QVariant& plain) const
{
    if (isEmptyValue(stored)) {
        plain = stored;
        return true;
    }
    QByteArray key;
    if (!decryptBytes(stored.toByteArray(), key))
        return false;
    plain = key;
    return true;
}

bool CDBSpaceSecrets::encryptPassword(const QVariant& plain, QVariant& stored) const
{
    if (isEmptyValue(plain)) {
        stored = plain;
        return true;
    }
    QByteArray form;
    if (!encryptBytes(plain.toString().toUtf8(), form))
        return false;
    stored = QString::fromLatin1(form.toBase64());
    return true;
}

bool CDBSpaceSecrets::decryptPassword(const QVariant& stored, QVariant& plain) const
{
    if (isEmptyValue(stored)) {
        plain = stored;
        return true;
    }
    const QByteArray form = QByteArray::fromBase64(stored.toString().toLatin1());
    QByteArray password;
    if (form.isEmpty() || !decryptBytes(form, password))
        return false;
    plain = QString::fromUtf8(password);
    return true;
}

bool CDBSpaceSecrets::encrypt(CDBSpaceEntry& space) const
{
    QVariant key;
    QVariant password;
    if (!encryptKey(space.m_SpaceKey, key) || !encryptPassword(space.m_SpacePassword, password))
        return false;
    space.m_SpaceKey = key;
    space.m_SpacePassword = password;
    return true;
}

bool CDBSpaceSecrets::readRow(const QSqlQuery& row, int keyColumn, int passwordColumn, QVariantList& values) const
{
    values.clear();
    const int count = row.record().count();
    for (int column = 0; column < count; ++column)
        values.append(row.value(column));
    QVariant key;
    QVariant password;
    const bool keyRead = keyColumn < 0 || decryptKey(values.at(keyColumn), key);
    const bool passwordRead = passwordColumn < 0 || decryptPassword(values.at(passwordColumn), password);
    if (!keyRead || !passwordRead) {
        key = QVariant(QVariant::ByteArray);
        password = QVariant(QVariant::String);
    }
    if (keyColumn >= 0)
        values[keyColumn] = key;
    if (passwordColumn >= 0)
        values[passwordColumn] = password;
    return keyRead && passwordRead;
}
