#pragma once

#include <QRegExp>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// One exclusion pattern of a filter: a case-blind regular expression in the
// RegExp syntax that must match the whole text; an invalid one never matches.
// A folder walk tests every entry against every pattern, and the RegExp
// engine backtracks slowly over the built-in path patterns. A pattern built
// only of constructs both engines read alike is therefore run on the compiled
// (JIT) engine; any other pattern keeps the RegExp engine, and so does any
// pattern or text holding a letter the two engines fold to different case
// partners, so that no decision depends on which engine ran.
class CFilterPattern
{
public:
    // Never matches.
    CFilterPattern() = default;
    explicit CFilterPattern(const QString& pattern);

    bool exactMatch(const QString& text) const;
    bool isValid() const { return m_Valid; }
    // True when the compiled engine decides for this pattern.
    bool isCompiled() const { return m_UseCompiled; }

    // The pattern for the compiled engine, empty when some construct may be
    // read otherwise there.
    static QString compiledForm(const QString& pattern, bool& needsUnicodeClasses);
    // Characters (ASCII, no letters) that every text the pattern matches
    // contains; empty when there are none or the pattern is not understood.
    static QString requiredCharacters(const QString& pattern);
    // Lower-case ASCII pieces of two characters or more, letters included,
    // that every text the pattern matches contains (ignoring case); empty
    // when there are none or the pattern is not understood.
    static QStringList requiredPieces(const QString& pattern);

private:
    bool m_Valid = false;
    bool m_UseCompiled = false;
    QRegularExpression m_Compiled;
    QString m_Required;
    QStringList m_RequiredPieces;
    // exactMatch keeps match state: a fallback pattern is not shared between
    // threads (see the per-thread caches of the callers).
    mutable QRegExp m_Fallback;
};
