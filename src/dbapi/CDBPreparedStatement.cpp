#include "dbapi/CDBPreparedStatement.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>

#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
bool isNameCharacter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

bool isList(const QVariant& value)
{
    return value.type() == QVariant::List;
}
} // namespace

CDBPreparedStatement::CDBPreparedStatement()
    : m_Driver(nullptr)
{
}

CDBPreparedStatement::~CDBPreparedStatement() = default;

QString CDBPreparedStatement::emptyListText()
{
    return QStringLiteral("SELECT NULL FROM DUAL WHERE 1 = 0");
}

bool CDBPreparedStatement::prepare(QSqlDriver* driver, const QString& query)
{
    m_Driver = driver;
    KL_THROW_ASSERT(m_Driver);
    bool inQuotes = false;
    const int length = query.size();
    int i = 0;
    while (i < length) {
        const QChar c = query.at(i);
        if (c == QLatin1Char('\'')) {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && !inQuotes && (i == 0 || query.at(i - 1) != QLatin1Char(':')) &&
            i + 1 < length && isNameCharacter(query.at(i + 1))) {
            int end = i + 1;
            while (end < length && isNameCharacter(query.at(end)))
                ++end;
            m_Placeholders.append(qMakePair(query.mid(i, end - i), i));
            i = end;
            continue;
        }
        ++i;
    }
    m_Query = query;
    return true;
}

bool CDBPreparedStatement::bindValue(const QString& placeholder, const QVariant& value)
{
    KL_THROW_ASSERT(m_Driver);
    if (isList(value)) {
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            if (element.userType() != list.first().userType()) {
                KL_WARNING << "Attempted to bind value list of different value types";
                return false;
            }
        }
    }
    const auto it = m_ValueIndex.constFind(placeholder);
    if (it != m_ValueIndex.constEnd()) {
        m_Values[it.value()] = value;
        return true;
    }
    m_Values.append(value);
    m_ValueIndex.insert(placeholder, m_Values.size() - 1);
    return true;
}

QVariant CDBPreparedStatement::valueFor(const QString& placeholder) const
{
    const int index = m_ValueIndex.value(placeholder, 0);
    return index < m_Values.size() ? m_Values.at(index) : QVariant();
}

QString CDBPreparedStatement::elementName(const QString& placeholder, int index)
{
    return placeholder + QStringLiteral("__") + QString::number(index);
}

QString CDBPreparedStatement::executedQuery() const
{
    QString text = m_Query;
    for (int k = m_Placeholders.size() - 1; k >= 0; --k) {
        const QString& name = m_Placeholders.at(k).first;
        const QVariant value = valueFor(name);
        if (!isList(value))
            continue;
        const int count = value.toList().size();
        QString replacement;
        if (count == 0) {
            replacement = emptyListText();
        } else {
            QStringList names;
            names.reserve(count);
            for (int i = 0; i < count; ++i)
                names.append(elementName(name, i));
            replacement = names.join(QStringLiteral(" , "));
        }
        text.replace(m_Placeholders.at(k).second, name.size(), replacement);
    }
    return text;
}

void CDBPreparedStatement::bindTo(QSqlQuery& query) const
{
    QSet<QString> done;
    for (const auto& occurrence : m_Placeholders) {
        const QString& name = occurrence.first;
        if (done.contains(name))
            continue;
        done.insert(name);
        const QVariant value = valueFor(name);
        if (isList(value)) {
            const QVariantList list = value.toList();
            for (int i = 0; i < list.size(); ++i)
                query.bindValue(elementName(name, i), list.at(i));
        } else {
            query.bindValue(name, value);
        }
    }
}

bool CDBPreparedStatement::hasEmptyList() const
{
    for (const auto& occurrence : m_Placeholders) {
        const QVariant value = valueFor(occurrence.first);
        if (isList(value) && value.toList().isEmpty())
            return true;
    }
    return false;
}
