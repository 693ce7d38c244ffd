#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

class IEncryption;
class QIODevice;

// An XML stream writer that collects the document in memory and then saves
// it plain, or encrypted by an IEncryption: in files and devices framed by a
// 4-byte big-endian length, in byte arrays as the bare stored crypter form.
class CEncryptedXMLWriter : public QXmlStreamWriter
{
public:
    // The default crypter may be null; it is not owned and must outlive the writer.
    explicit CEncryptedXMLWriter(IEncryption* encryption = nullptr);
    virtual ~CEncryptedXMLWriter();
    CEncryptedXMLWriter(const CEncryptedXMLWriter&) = delete;
    CEncryptedXMLWriter& operator=(const CEncryptedXMLWriter&) = delete;

    // The XML text written so far.
    const QByteArray& getData() const { return m_Data; }

    bool writeFileUnencrypted(const QString& fileName);
    // A null encryption means the default crypter. An existing file is left
    // untouched when the encryption fails.
    bool writeFileEncrypted(const QString& fileName, IEncryption* encryption = nullptr);
    bool writeEncrypted(QByteArray* out, IEncryption* encryption = nullptr);
    bool writeEncrypted(QIODevice* device, IEncryption* encryption = nullptr);

private:
    bool encryptData(IEncryption* encryption);

    IEncryption* m_Encryption;
    QByteArray m_Data;
    QByteArray m_EncryptedData;
    QBuffer m_Buffer;
};
