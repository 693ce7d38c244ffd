#include "dbapi/CDBSchema.h"

#include <QFile>
#include <QRegularExpression>

QString CDBSchema::systemEngineName()
{
    return QStringLiteral("VXXT");
}

QString CDBSchema::storageEngine()
{
    return QStringLiteral("InnoDB");
}

QString CDBSchema::serverEngineName(const QString& systemName)
{
    return systemName.compare(systemEngineName(), Qt::CaseInsensitive) == 0 ? storageEngine() : systemName;
}

QString CDBSchema::schemaText()
{
    Q_INIT_RESOURCE(dbapi);
    QFile file(QStringLiteral(":/dbapi/schema/kl2.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression engine(QStringLiteral("ENGINE=(\\w+)"));
    QString mapped;
    int last = 0;
    auto it = engine.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        mapped += text.midRef(last, match.capturedStart() - last);
        mapped += QStringLiteral("ENGINE=") + serverEngineName(match.captured(1));
        last = match.capturedEnd();
    }
    mapped += text.midRef(last);
    return mapped;
}

QStringList CDBSchema::schemaStatements()
{
    QStringList lines;
    const QStringList all = schemaText().split(QLatin1Char('\n'));
    for (const QString& line : all) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QStringLiteral("--")))
            lines.append(line);
    }
    QStringList statements;
    const QStringList parts = lines.join(QLatin1Char('\n')).split(QLatin1Char(';'));
    for (const QString& part : parts) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements.append(statement);
    }
    return statements;
}

QStringList CDBSchema::tableNames()
{
    QStringList names;
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"));
    for (const QString& statement : schemaStatements()) {
        const QRegularExpressionMatch match = table.match(statement);
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    return names;
}
