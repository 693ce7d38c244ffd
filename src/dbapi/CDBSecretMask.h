#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The one place that decides which bound values never reach a log line: the
// space key and password, the depot user and password, the invitation documents
// (they carry space keys) and the device-key rows.
// Every log of bound values (failed statements, debug traces) goes through it.
class CDBSecretMask
{
public:
    // The text that stands in a log line for a secret value.
    static QString hiddenText();

    // True for the placeholders of secret columns, whatever their "_1", "_2"
    // or list-element suffix (":sSpaceKey", ":sDepotPassword_1", ":kData__3").
    static bool isSecretPlaceholder(const QString& placeholder);

    static QMap<QString, QVariant> maskedValues(const QMap<QString, QVariant>& values);
    // The bound values in the debug form "QMap(...)", secrets replaced.
    static QString boundValuesText(const QMap<QString, QVariant>& values);
    static QString boundValuesText(const QSqlQuery& query);
};
