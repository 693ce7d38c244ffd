#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>
#include <QtEndian>

#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "ReaderWriter/EventsAndMessages/ClientMessages/AClientMessage.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "cryptography/CEncryptionSettings.h"

// Reads a message package byte by byte as its format describes it, apart
// from the reader the program uses: the creator (a length in bytes, 4 bytes
// big-endian, then UTF-16 big-endian), the message count (4 bytes), the crypt
// version, the encrypted body (a length, then the bytes), the number of blobs
// inside and each blob (a length, then the bytes), and nothing after them.
// The body is decrypted as a blob of the space key and holds one object
// record per message.
class CIndependentPackageReader
{
public:
    ~CIndependentPackageReader() { qDeleteAll(m_Messages); }

    bool read(const QByteArray& file, const QByteArray& key)
    {
        m_File = file;
        m_Offset = 0;
        qint32 blobCount = 0;
        if (!string(m_Creator) || !int32(m_MessageCount) || !string(m_CryptVersion) || !bytes(m_Body)
            || !int32(blobCount) || blobCount < 0)
            return fail("header");
        for (qint32 i = 0; i < blobCount; ++i) {
            QByteArray blob;
            if (!bytes(blob))
                return fail("blob");
            m_Blobs.append(blob);
        }
        if (m_Offset != m_File.size())
            return fail("bytes after the last blob");
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray plain;
        if (!converter.blobToArray(m_Body, plain, key, true))
            return fail("body does not decrypt");
        QDataStream body(plain);
        ASerializeFactory::prepareStream(body);
        ASerializeFactory codec;
        for (qint32 i = 0; i < m_MessageCount; ++i) {
            ISerializable* object = codec.getClassInstance(body);
            auto* message = dynamic_cast<AClientMessage*>(object);
            if (!message)
                return fail("record is no message");
            m_Messages.append(message);
        }
        if (!body.atEnd())
            return fail("body holds more than the counted messages");
        return true;
    }

    QString m_Error;
    QString m_Creator;
    qint32 m_MessageCount = -1;
    QString m_CryptVersion;
    QByteArray m_Body;
    QList<QByteArray> m_Blobs;
    QList<AClientMessage*> m_Messages;

private:
    bool fail(const char* what)
    {
        m_Error = QString::fromLatin1(what);
        return false;
    }
    bool int32(qint32& value)
    {
        if (m_Offset + 4 > m_File.size())
            return false;
        value = qFromBigEndian<qint32>(m_File.constData() + m_Offset);
        m_Offset += 4;
        return true;
    }
    bool bytes(QByteArray& value)
    {
        qint32 length = 0;
        if (!int32(length) || length < 0 || m_Offset + length > m_File.size())
            return false;
        value = m_File.mid(m_Offset, length);
        m_Offset += length;
        return true;
    }
    bool string(QString& value)
    {
        QByteArray raw;
        if (!bytes(raw) || raw.size() % 2 != 0)
            return false;
        value.resize(raw.size() / 2);
        for (int i = 0; i < value.size(); ++i)
            value[i] = QChar(qFromBigEndian<quint16>(raw.constData() + 2 * i));
        return true;
    }

    QByteArray m_File;
    int m_Offset = 0;
};
