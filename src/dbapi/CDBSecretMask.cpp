#include "dbapi/CDBSecretMask.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlQuery>

namespace
{
// The column part of a placeholder: the colon and every trailing "_<n>" go.
QString placeholderStem(const QString& placeholder)
{
    static const QRegularExpression suffix(QStringLiteral("(_+\\d+)+$"));
    QString stem = placeholder.startsWith(QLatin1Char(':')) ? placeholder.mid(1) : placeholder;
    stem.remove(suffix);
    return stem;
}
} // namespace

QString CDBSecretMask::hiddenText()
{
    return QStringLiteral("<hidden>");
}

bool CDBSecretMask::isSecretPlaceholder(const QString& placeholder)
{
    const QString stem = placeholderStem(placeholder);
    if (stem == QLatin1String("sSpaceKey") || stem == QLatin1String("sSpacePassword") ||
        stem == QLatin1String("sDepotUserName") || stem == QLatin1String("sDepotPassword"))
        return true;
    // An invitation document carries the space's key and password.
    if (stem == QLatin1String("iMessageText"))
        return true;
    // Every value of a device-key row but the device name that addresses it.
    return stem.size() > 1 && stem.at(0) == QLatin1Char('k') && stem.at(1).isUpper() &&
           stem != QLatin1String("kDeviceName");
}

QMap<QString, QVariant> CDBSecretMask::maskedValues(const QMap<QString, QVariant>& values)
{
    QMap<QString, QVariant> masked;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        masked.insert(it.key(), isSecretPlaceholder(it.key()) ? QVariant(hiddenText()) : it.value());
    return masked;
}

QString CDBSecretMask::boundValuesText(const QMap<QString, QVariant>& values)
{
    QString text;
    QDebug(&text).nospace() << maskedValues(values);
    return text;
}

QString CDBSecretMask::boundValuesText(const QSqlQuery& query)
{
    return boundValuesText(query.boundValues());
}
