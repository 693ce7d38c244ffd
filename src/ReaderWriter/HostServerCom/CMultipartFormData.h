#pragma once

#include <QByteArray>
#include <QString>

// A complete multipart/form-data body, built by its owner with the two
// helpers below and sent unchanged.
class CMultipartFormData
{
public:
    CMultipartFormData() = default;
    explicit CMultipartFormData(const QByteArray& body)
        : m_Body(body)
    {
    }

    static const char* boundary() { return "---------------------------7da292a20dc"; }
    static QByteArray contentType();

    QByteArray m_Body;
};

// A field part.
void appendMultipartField(QByteArray& body, const QString& name, const QString& value);
// A file part; it closes the body, so it comes last.
void appendMultipartFile(QByteArray& body, const QString& name, const QString& fileName, const QString& contentType,
                         const QByteArray& content);
