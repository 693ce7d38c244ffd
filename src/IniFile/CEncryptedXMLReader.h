#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QMap>
#include <QString>

class IEncryption;
class QIODevice;

// Loads a small XML document, plain or encrypted by an IEncryption, from a
// file, a device, a byte array or a string, and answers lookups by tag name.
// Content counts as plain when it starts with "<?xml version=".
class CEncryptedXMLReader
{
public:
    // The default crypter may be null; it is not owned and must outlive the reader.
    explicit CEncryptedXMLReader(IEncryption* encryption = nullptr);
    virtual ~CEncryptedXMLReader();
    CEncryptedXMLReader(const CEncryptedXMLReader&) = delete;
    CEncryptedXMLReader& operator=(const CEncryptedXMLReader&) = delete;

    // A null encryption means the default crypter.
    bool readFileEncrypted(const QString& fileName, IEncryption* encryption = nullptr);
    bool readFileUnEncrypted(const QString& fileName);
    // The bare stored crypter form (no length prefix), or plain text.
    bool readEncrypted(const QByteArray& data, IEncryption* encryption = nullptr);
    // The framed form, as in a file; opens and closes the device itself.
    bool readEncrypted(QIODevice* device, IEncryption* encryption = nullptr);
    bool loadInUnencryptedXMLByString(const QString& xml);

    bool isLoaded() const { return m_IsLoaded; }
    // A handle on the reader's document: edits through it are seen by the reader.
    bool getDocument(QDomDocument& document);
    // Lookups take the first element of that tag name in document order.
    bool getValue(const QString& tagName, QString& value);
    bool getAttribute(const QString& tagName, const QString& attributeName, QString& value);
    bool getAttributes(const QString& tagName, QMap<QString, QString>& attributes);
    bool replaceText(const QString& tagName, const QString& text);

    static bool isEncrypted(const QByteArray& data);

private:
    IEncryption* encryptionFor(IEncryption* encryption) const;
    void clear();
    bool decryptAndParse(IEncryption* encryption);
    bool parse();
    bool firstElement(const QString& tagName, QDomElement& element);

    IEncryption* m_Encryption;
    QByteArray m_Data;
    QByteArray m_EncryptedData;
    QDomDocument m_Document;
    bool m_IsLoaded;
};
