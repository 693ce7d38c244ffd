#pragma once

#include <QDateTime>
#include <QStringList>

#include "socketApi/CSerializeXmlFactory.h"

// Records every hand-over of the XML protocol as one line, so that tests compare
// transcripts: "begin <code>", "end", "visit <code>" and
// "<name>=<value> kind=<k> [first=<text>] [second=<text>]" ("null" for a null text).
class CRecordingXmlVisitor : public CSerializeXmlFactory
{
public:
    void writeValue(const QString& name, const QVariant& value, int kind, const QString& firstText,
                    const QString& secondText) override
    {
        m_Lines << QStringLiteral("%1=%2 kind=%3 first=%4 second=%5")
                       .arg(name, render(value))
                       .arg(kind)
                       .arg(firstText.isNull() ? QStringLiteral("null") : firstText,
                            secondText.isNull() ? QStringLiteral("null") : secondText);
    }
    void visitObject(ISerializable* object) override
    {
        if (!object)
            return;
        m_Lines << QStringLiteral("visit %1").arg(object->getClassType());
        object->serializeXml(this);
        m_Lines << QStringLiteral("leave");
    }
    void beginObject(const quint8* classCode) override { m_Lines << QStringLiteral("begin %1").arg(*classCode); }
    void endObject() override { m_Lines << QStringLiteral("end"); }

    const QStringList& lines() const { return m_Lines; }
    // The names handed over, in order.
    QStringList names() const
    {
        QStringList result;
        for (const QString& line : m_Lines) {
            const int equals = line.indexOf(QLatin1Char('='));
            if (equals > 0 && !line.startsWith(QLatin1String("begin")))
                result << line.left(equals);
        }
        return result;
    }
    // The line of one name, or an empty string.
    QString line(const QString& name) const
    {
        for (const QString& line : m_Lines) {
            if (line.startsWith(name + QLatin1Char('=')))
                return line;
        }
        return QString();
    }

private:
    static QString render(const QVariant& value)
    {
        if (value.userType() == QMetaType::QVariantList || value.userType() == QMetaType::QStringList)
            return QLatin1Char('(') + value.toStringList().join(QLatin1Char(',')) + QLatin1Char(')');
        if (value.userType() == QMetaType::QDateTime)
            return value.toDateTime().toString(Qt::ISODateWithMs);
        return value.toString();
    }

    QStringList m_Lines;
};
