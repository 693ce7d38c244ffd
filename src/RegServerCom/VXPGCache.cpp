#include "RegServerCom/VXPGCache.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include "IniFile/CPrivateFiles.h"
#include "RegServerCom/CSBase64.h"
#include "RegServerCom/VXPGKey.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace {
constexpr int kKeyBits = 256;
}

VXPGCache::VXPGCache() = default;

VXPGCache::~VXPGCache() = default;

VXPGCache& VXPGCache::instance()
{
    static VXPGCache store;
    return store;
}

QByteArray VXPGCache::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss.00")).toLatin1();
}

bool VXPGCache::isInitialized() const
{
    QReadLocker lock(&m_Lock);
    return m_Initialized;
}

bool VXPGCache::initialize(const QByteArray& passphrase, const QString& path, CSError& error)
{
    QWriteLocker lock(&m_Lock);
    if (m_Initialized)
        return true;
    m_Passphrase = passphrase;
    m_Path = path;
    if (!load(error)) {
        m_Entries.clear();
        m_Path.clear();
        return false;
    }
    m_Initialized = true;
    return true;
}

bool VXPGCache::load(CSError& error)
{
    m_Entries.clear();
    m_HighestId = 0;
    QFile file(m_Path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        const int number = file.error() == QFileDevice::PermissionsError ? EACCES : EIO;
        error.setSystemErrorWithDetail(number, m_Path.toLocal8Bit());
        return false;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error.setSystemErrorWithDetail(EIO, m_Path.toLocal8Bit());
        return false;
    }
    parse(text);
    return true;
}

void VXPGCache::parse(const QByteArray& text)
{
    int at = 0;
    bool damaged = false;
    while (at < text.size()) {
        int end = text.indexOf(";\r\n", at);
        int next = end < 0 ? -1 : end + 3;
        if (end < 0) {
            end = text.indexOf(";\n", at);
            next = end < 0 ? -1 : end + 2;
        }
        const QByteArray record = text.mid(at, end < 0 ? -1 : end - at);
        const QList<QByteArray> fields = record.split(';');
        if (fields.size() < 4) {
            damaged = true;
            break;
        }
        const QByteArray block = base64Decode(fields.at(3));
        if (block.isEmpty()) {
            damaged = true;
        } else {
            TEntry entry;
            entry.m_Id = int(std::strtol(fields.at(0).constData(), nullptr, 10));
            entry.m_Name = fields.at(1);
            entry.m_Date = fields.at(2);
            entry.m_Block = block;
            if (entry.m_Id > 0 && indexOfId(entry.m_Id) < 0) {
                m_HighestId = qMax(m_HighestId, entry.m_Id);
                m_Entries.prepend(entry);
            } else {
                damaged = true;
            }
        }
        if (next < 0)
            break;
        at = next;
    }
    if (!damaged)
        return;
    // What could not be read is kept aside before the next save writes the
    // file anew from the keys that could: a key lost here cannot be made again.
    const QString copy = damagedCopyPath(m_Path);
    QString reason;
    if (QFileInfo::exists(copy) || CPrivateFiles::writeFile(copy, text, &reason))
        KL_CRITICAL << "key store" << ::quoted(m_Path) << "is damaged:" << m_Entries.size()
                    << "keys read, the file as it was is kept in" << ::quoted(copy);
    else
        KL_CRITICAL << "key store" << ::quoted(m_Path) << "is damaged and no copy could be kept:" << reason;
}

bool VXPGCache::save(CSError& error)
{
    QByteArray text;
    for (int id = 1; id <= m_HighestId; ++id) {
        const int index = indexOfId(id);
        if (index < 0)
            continue;
        const TEntry& entry = m_Entries.at(index);
        text += QByteArray::number(entry.m_Id) + ';' + entry.m_Name + ';' + entry.m_Date + ';'
                + base64Encode(entry.m_Block, 76) + ";\r\n";
    }
    QString reason;
    if (!CPrivateFiles::writeFile(m_Path, text, &reason)) {
        error.setSystemErrorWithDetail(EIO, m_Path.toLocal8Bit());
        error.appendText(" " + reason.toLocal8Bit());
        return false;
    }
    return true;
}

int VXPGCache::indexOfName(const QByteArray& name) const
{
    for (int i = 0; i < m_Entries.size(); ++i) {
        if (qstricmp(m_Entries.at(i).m_Name.constData(), name.constData()) == 0)
            return i;
    }
    return -1;
}

int VXPGCache::indexOfId(int id) const
{
    for (int i = 0; i < m_Entries.size(); ++i) {
        if (m_Entries.at(i).m_Id == id)
            return i;
    }
    return -1;
}

bool VXPGCache::keyExists(const QByteArray& name)
{
    QReadLocker lock(&m_Lock);
    return m_Initialized && indexOfName(name) >= 0;
}

QByteArray VXPGCache::blockOf(const QByteArray& name)
{
    QReadLocker lock(&m_Lock);
    const int index = indexOfName(name);
    return index < 0 ? QByteArray() : m_Entries.at(index).m_Block;
}

bool VXPGCache::readPublic(const QByteArray& block, QByteArray& owner, QByteArray& publicValue, CSError& error)
{
    QByteArray passphrase;
    {
        QReadLocker lock(&m_Lock);
        if (!m_Initialized) {
            error.set(kErrorNotInitialized, "VXPG not initialized");
            return false;
        }
        passphrase = m_Passphrase;
    }
    VXPGKey key;
    if (!key.readBlock(passphrase, block, true)) {
        error = key.error();
        return false;
    }
    owner = key.deviceName();
    publicValue = key.publicValue();
    return true;
}

bool VXPGCache::createKey(const QByteArray& name, const QByteArray& comment, const QByteArray& deviceName,
                          const QByteArray& keyPassword, CSError& error)
{
    int id = 0;
    QByteArray passphrase;
    {
        QWriteLocker lock(&m_Lock);
        if (!m_Initialized) {
            error.set(kErrorNotInitialized, "VXPG not initialized");
            return false;
        }
        if (indexOfName(deviceName) >= 0) {
            error.setFormatted(kErrorExists, "Key '%s' already exists", deviceName);
            return false;
        }
        id = ++m_HighestId;
        passphrase = m_Passphrase;
    }
    VXPGKey key;
    const QByteArray code = QByteArray::number(id) + '#';
    QByteArray block;
    if (key.generate(kKeyBits, code, name, comment, deviceName))
        block = key.writeBlock(passphrase, keyPassword);
    if (block.isEmpty()) {
        error = key.error();
        return false;
    }
    QWriteLocker lock(&m_Lock);
    if (indexOfName(deviceName) >= 0) {
        error.setFormatted(kErrorExists, "Key '%s' already exists", deviceName);
        return false;
    }
    m_Entries.prepend(TEntry{id, deviceName, now(), block});
    return save(error);
}

bool VXPGCache::namedBlock(const QByteArray& name, QByteArray& block, QByteArray& passphrase, CSError& error) const
{
    QReadLocker lock(&m_Lock);
    if (!m_Initialized) {
        error.set(kErrorNotInitialized, "VXPG not initialized");
        return false;
    }
    const int index = indexOfName(name);
    if (index < 0) {
        error.setFormatted(kErrorNotFound, "Key '%s' not found", name);
        return false;
    }
    block = m_Entries.at(index).m_Block;
    passphrase = m_Passphrase;
    return true;
}

QByteArray VXPGCache::exportPublicKey(const QByteArray& name, CSError& error)
{
    QByteArray block, passphrase;
    if (!namedBlock(name, block, passphrase, error))
        return QByteArray();
    VXPGKey key;
    QByteArray result;
    if (key.readBlock(passphrase, block, false))
        result = key.writeBlock(passphrase, QByteArray());
    if (result.isEmpty())
        error = key.error();
    return result;
}

bool VXPGCache::importKey(const QByteArray& block, CSError& error)
{
    QByteArray passphrase;
    {
        QReadLocker lock(&m_Lock);
        if (!m_Initialized) {
            error.set(kErrorNotInitialized, "VXPG not initialized");
            return false;
        }
        passphrase = m_Passphrase;
    }
    VXPGKey key;
    if (!key.readBlock(passphrase, block, true)) {
        error = key.error();
        return false;
    }
    QWriteLocker lock(&m_Lock);
    if (indexOfName(key.deviceName()) >= 0) {
        error.setFormatted(kErrorExists, "Key '%s' already exists", key.deviceName());
        return false;
    }
    m_Entries.prepend(TEntry{++m_HighestId, key.deviceName(), now(), block});
    return save(error);
}

bool VXPGCache::deleteKey(const QByteArray& name, CSError& error)
{
    QWriteLocker lock(&m_Lock);
    if (!m_Initialized) {
        error.set(kErrorNotInitialized, "VXPG not initialized");
        return false;
    }
    const int index = indexOfName(name);
    if (index < 0)
        return false;
    m_Entries.removeAt(index);
    return save(error);
}

QByteArray VXPGCache::encryptFor(const QByteArray& data, const QByteArray& name, CSError& error)
{
    QByteArray block, passphrase;
    if (!namedBlock(name, block, passphrase, error))
        return QByteArray();
    VXPGKey key;
    QByteArray message;
    if (key.readBlock(passphrase, block, true))
        message = key.encryptMessage(data);
    if (message.isEmpty())
        error = key.error();
    return message;
}

QByteArray VXPGCache::decrypt(const QByteArray& message, const QByteArray& keyPassword, CSError& error)
{
    QByteArray block, passphrase;
    {
        QReadLocker lock(&m_Lock);
        if (!m_Initialized) {
            error.set(kErrorNotInitialized, "VXPG not initialized");
            return QByteArray();
        }
        const int at = message.indexOf("Key-Code: ");
        if (at < 0) {
            error.set(kErrorNotFound, "Private key code not found");
            return QByteArray();
        }
        QByteArray code = message.mid(at + 10, 100);
        const int hash = code.indexOf('#');
        if (hash >= 0)
            code.truncate(hash);
        const int id = int(std::strtol(code.constData(), nullptr, 10));
        if (id == 0) {
            error.setFormatted(kErrorNotFound, "Private key with code '%s' invalid", code);
            return QByteArray();
        }
        const int index = indexOfId(id);
        if (index < 0) {
            error.setFormatted(kErrorNotFound, "Private key with code '%s' not found", code);
            return QByteArray();
        }
        block = m_Entries.at(index).m_Block;
        passphrase = m_Passphrase;
    }
    VXPGKey key;
    QByteArray plain;
    if (key.readBlock(passphrase, block, false))
        plain = key.decryptMessage(message, keyPassword);
    if (plain.isEmpty())
        error = key.error();
    return plain;
}
