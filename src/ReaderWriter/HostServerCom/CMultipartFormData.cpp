#include "ReaderWriter/HostServerCom/CMultipartFormData.h"

QByteArray CMultipartFormData::contentType()
{
    return QByteArray("multipart/form-data; boundary=") + boundary();
}

void appendMultipartField(QByteArray& body, const QString& name, const QString& value)
{
    body += QStringLiteral("--%1\r\nContent-Disposition: form-data; name=\"%2\"\r\n\r\n%3\r\n")
                .arg(QLatin1String(CMultipartFormData::boundary()), name, value)
                .toUtf8();
}

void appendMultipartFile(QByteArray& body, const QString& name, const QString& fileName, const QString& contentType,
                         const QByteArray& content)
{
    body += QStringLiteral("--%1\r\nContent-Disposition: form-data; name=\"%2\"; filename=\"%3\"\r\nContent-Type: %4\r\n\r\n")
                .arg(QLatin1String(CMultipartFormData::boundary()), name, fileName, contentType)
                .toUtf8();
    body += content;
    body += QByteArray("\r\n--") + CMultipartFormData::boundary() + "--";
}
