#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlDriver;
class QSqlQuery;

// A statement whose placeholders may take value lists, as in "ID IN ( :fID )".
// Values never enter the SQL text: each list placeholder is expanded into one
// placeholder per element (":fID__0 , :fID__1 ..."), each bound on its own,
// so that any value stays data. An empty list becomes an empty row set, so
// "IN" matches no row and "NOT IN" every row, and never a syntax error;
// callers that have nothing to do for an empty list ask hasEmptyList() first.
class CDBPreparedStatement
{
public:
    CDBPreparedStatement();
    virtual ~CDBPreparedStatement();
    CDBPreparedStatement(const CDBPreparedStatement&) = default;
    CDBPreparedStatement& operator=(const CDBPreparedStatement&) = default;

    // Records the driver and every placeholder of the text; a statement is prepared once.
    bool prepare(QSqlDriver* driver, const QString& query);
    // Binds a value or a list of values of one type to a placeholder name.
    bool bindValue(const QString& placeholder, const QVariant& value);

    // The text to prepare, with the list placeholders expanded for the bound lists.
    QString executedQuery() const;
    // Binds the values to a query prepared with executedQuery().
    void bindTo(QSqlQuery& query) const;
    bool hasEmptyList() const;

    bool isPrepared() const { return !m_Query.isEmpty(); }
    const QString& getQuery() const { return m_Query; }
    QSqlDriver* getDriver() const { return m_Driver; }
    // The placeholder occurrences in text order: name (with its colon) and position.
    const QVector<QPair<QString, int>>& getPlaceholders() const { return m_Placeholders; }

    // The text that stands for an empty list.
    static QString emptyListText();

private:
    // The value a placeholder takes: its own, else the one bound first, else null.
    QVariant valueFor(const QString& placeholder) const;
    static QString elementName(const QString& placeholder, int index);

    QSqlDriver* m_Driver;
    QString m_Query;
    QVector<QVariant> m_Values;
    QHash<QString, int> m_ValueIndex;
    QVector<QPair<QString, int>> m_Placeholders;
};
