#include "fsFilter/CFilterPattern.h"

#include <QVector>

namespace
{
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Escapes that mean one and the same thing to both engines. Letters other
// than these (back references, \x, \b, \v, ...) are read differently or not
// at all by one of them.
bool isSharedEscape(QChar c, bool& unicodeClass)
{
    if (c.unicode() < 128 && !c.isLetterOrNumber())
        return true;
    switch (c.toLatin1()) {
    case 'd':
    case 'D':
    case 's':
    case 'S':
    case 'w':
    case 'W':
        unicodeClass = true;
        return true;
    case 'n':
    case 'r':
    case 't':
    case 'f':
        return true;
    default:
        return false;
    }
}

// Length of a "{n}", "{n,}" or "{n,m}" quantifier at position i, 0 when there
// is none ("{,m}" is one to the RegExp engine only).
int quantifierLength(const QString& pattern, int i)
{
    int j = i + 1;
    const int firstDigit = j;
    while (j < pattern.size() && isAsciiDigit(pattern.at(j)))
        ++j;
    if (j == firstDigit)
        return 0;
    if (j < pattern.size() && pattern.at(j) == QLatin1Char(',')) {
        ++j;
        while (j < pattern.size() && isAsciiDigit(pattern.at(j)))
            ++j;
    }
    if (j >= pattern.size() || pattern.at(j) != QLatin1Char('}'))
        return 0;
    return j - i + 1;
}
// The pieces of a pattern both pre-checks read alike. Each moves i past
// what it read and answers false for a pattern they do not understand.

// Past a group's opening "(", "(?:" or a look-around "(?=", "(?!".
void openGroup(const QString& pattern, int& i, bool& lookAround)
{
    ++i;
    lookAround = false;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('?')) {
        lookAround = i + 1 < pattern.size() && pattern.at(i + 1) != QLatin1Char(':');
        i += 2;
    }
}

bool skipClass(const QString& pattern, int& i)
{
    ++i;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('^'))
        ++i;
    while (i < pattern.size() && pattern.at(i) != QLatin1Char(']'))
        i += pattern.at(i) == QLatin1Char('\\') ? 2 : 1;
    if (i >= pattern.size())
        return false;
    ++i;
    return true;
}

// An escaped ASCII punctuation character is itself; other escapes stand for
// classes or positions (literal stays null).
bool readEscape(const QString& pattern, int& i, QChar& literal)
{
    if (i + 1 >= pattern.size())
        return false;
    const QChar escaped = pattern.at(i + 1);
    if (escaped.unicode() < 128 && !escaped.isLetterOrNumber())
        literal = escaped;
    i += 2;
    return true;
}

// The quantifier after an atom, if any, and whether it allows none.
bool readQuantifier(const QString& pattern, int& i, bool& quantified, bool& optional)
{
    quantified = optional = false;
    if (i >= pattern.size())
        return true;
    const QChar q = pattern.at(i);
    if (q == QLatin1Char('*') || q == QLatin1Char('?')) {
        quantified = optional = true;
        ++i;
    } else if (q == QLatin1Char('+')) {
        quantified = true;
        ++i;
    } else if (q == QLatin1Char('{')) {
        const int length = quantifierLength(pattern, i);
        if (length == 0)
            return false;
        int j = i + 1;
        // Only whether the count allows none matters; the static helpers take
        // any pattern, so a count of any length must not overflow.
        bool none = true;
        for (; isAsciiDigit(pattern.at(j)); ++j)
            none = none && pattern.at(j) == QLatin1Char('0');
        quantified = true;
        optional = none;
        i += length;
    }
    if (quantified && i < pattern.size() && pattern.at(i) == QLatin1Char('?') && q != QLatin1Char('?'))
        ++i;
    return true;
}

// The characters every text the expression at position i matches must
// contain, up to the ')' that closes its group or the end; false when the
// expression is not understood, which drops the pre-check. Only ASCII
// characters other than letters are collected: they have no case variants, so
// a case-blind match cannot find them written otherwise.
bool requiredInAlternatives(const QString& pattern, int& i, QString& required)
{
    QList<QString> alternatives;
    QString current;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('|')) {
            alternatives.append(current);
            current.clear();
            ++i;
            continue;
        }
        if (c == QLatin1Char(')'))
            break;
        QString atom;
        switch (c.toLatin1()) {
        case '(': {
            bool lookAround = false;
            openGroup(pattern, i, lookAround);
            if (!requiredInAlternatives(pattern, i, atom) || i >= pattern.size())
                return false;
            ++i;
            if (lookAround)
                atom.clear();
            break;
        }
        case '[':
            if (!skipClass(pattern, i))
                return false;
            break;
        case '\\': {
            QChar literal;
            if (!readEscape(pattern, i, literal))
                return false;
            if (!literal.isNull())
                atom = literal;
            break;
        }
        case '*':
        case '+':
        case '?':
        case '{':
        case '}':
            return false;
        default:
            if (c.unicode() < 128 && !c.isLetter() && c != QLatin1Char('.') && c != QLatin1Char('^') &&
                c != QLatin1Char('$'))
                atom = c;
            ++i;
            break;
        }
        bool quantified = false;
        bool optional = false;
        if (!readQuantifier(pattern, i, quantified, optional))
            return false;
        if (!optional)
            current += atom;
    }
    alternatives.append(current);
    required.clear();
    for (const QChar c : qAsConst(alternatives.first())) {
        bool everywhere = true;
        for (const QString& other : qAsConst(alternatives))
            everywhere = everywhere && other.contains(c);
        if (everywhere && !required.contains(c))
            required += c;
    }
    return true;
}

QChar asciiLower(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
}

bool isAsciiText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

// The compiled engine ignores case through whole sets of case partners (the
// long s is one with "s" and "S", the Kelvin sign with "k" and "K"); the
// RegExp engine compares a character's own lower and upper case. The two
// agree only for characters whose case maps lead back to them. Characters
// beyond 16 bits are compared as two halves by the RegExp engine: one with
// a case of its own differs there too.
bool hasCaseOfItsOwn(uint c)
{
    const uint lower = QChar::toLower(c);
    const uint upper = QChar::toUpper(c);
    return (lower != c && QChar::toUpper(lower) != c) || (upper != c && QChar::toLower(upper) != c) ||
           QChar::toTitleCase(c) != upper;
}

bool needsTheRegExpEngine(const QString& text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 128)
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            const uint code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
            if (QChar::toLower(code) != code || QChar::toUpper(code) != code)
                return true;
            continue;
        }
        if (hasCaseOfItsOwn(c.unicode()))
            return true;
    }
    return false;
}

// Both lower-case ASCII texts of the runs; text may be any ASCII case.
bool containsAsciiRun(const QString& text, const QString& run)
{
    const int last = text.size() - run.size();
    const QChar* data = text.constData();
    const QChar* needle = run.constData();
    for (int i = 0; i <= last; ++i) {
        int j = 0;
        while (j < run.size() && asciiLower(data[i + j]) == needle[j])
            ++j;
        if (j == run.size())
            return true;
    }
    return false;
}

QString longestCommonPiece(const QString& a, const QString& b)
{
    int bestLength = 0;
    int bestEnd = 0;
    QVector<int> previous(b.size() + 1, 0);
    QVector<int> current(b.size() + 1, 0);
    for (int i = 1; i <= a.size(); ++i) {
        for (int j = 1; j <= b.size(); ++j) {
            current[j] = a.at(i - 1) == b.at(j - 1) ? previous[j - 1] + 1 : 0;
            if (current[j] > bestLength) {
                bestLength = current[j];
                bestEnd = i;
            }
        }
        previous.swap(current);
    }
    return a.mid(bestEnd - bestLength, bestLength);
}

// The ASCII pieces (lower-cased) that every text the expression at position
// i matches contains, up to the ')' closing its group or the end; false when
// the expression is not understood. A piece is a run of literal characters
// no quantifier may leave out; a group adds what all its alternatives share.
bool piecesInAlternatives(const QString& pattern, int& i, QStringList& pieces)
{
    QList<QStringList> alternatives;
    QStringList runs;
    QString current;
    const auto endRun = [&]() {
        if (!current.isEmpty())
            runs.append(current);
        current.clear();
    };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('|')) {
            endRun();
            alternatives.append(runs);
            runs.clear();
            ++i;
            continue;
        }
        if (c == QLatin1Char(')'))
            break;
        QChar literal;
        QStringList group;
        bool isLiteral = false;
        switch (c.toLatin1()) {
        case '(': {
            bool lookAround = false;
            openGroup(pattern, i, lookAround);
            if (!piecesInAlternatives(pattern, i, group) || i >= pattern.size())
                return false;
            ++i;
            if (lookAround)
                group.clear();
            break;
        }
        case '[':
            if (!skipClass(pattern, i))
                return false;
            break;
        case '\\':
            if (!readEscape(pattern, i, literal))
                return false;
            isLiteral = !literal.isNull();
            break;
        case '*':
        case '+':
        case '?':
        case '{':
        case '}':
            return false;
        default:
            // Characters beyond ASCII may match ASCII ones when case is
            // ignored; the anchors and '.' stand for no character of their own.
            if (c.unicode() < 128 && c != QLatin1Char('.') && c != QLatin1Char('^') && c != QLatin1Char('$')) {
                literal = asciiLower(c);
                isLiteral = true;
            }
            ++i;
            break;
        }
        bool quantified = false;
        bool optional = false;
        if (!readQuantifier(pattern, i, quantified, optional))
            return false;
        if (!isLiteral) {
            endRun();
            if (!optional)
                runs += group;
            continue;
        }
        if (optional) {
            endRun();
        } else if (quantified) {
            // A repeated character ends one run and starts the next.
            current += literal;
            endRun();
            current = literal;
        } else {
            current += literal;
        }
    }
    endRun();
    alternatives.append(runs);
    pieces.clear();
    for (const QString& run : qAsConst(alternatives.first())) {
        QString shared = run;
        for (int a = 1; a < alternatives.size() && !shared.isEmpty(); ++a) {
            QString best;
            for (const QString& other : qAsConst(alternatives.at(a))) {
                const QString common = longestCommonPiece(shared, other);
                if (common.size() > best.size())
                    best = common;
            }
            shared = best;
        }
        if (!shared.isEmpty() && !pieces.contains(shared))
            pieces.append(shared);
    }
    return true;
}
} // namespace

QString CFilterPattern::requiredCharacters(const QString& pattern)
{
    int i = 0;
    QString required;
    if (!requiredInAlternatives(pattern, i, required) || i != pattern.size())
        return QString();
    return required;
}

QStringList CFilterPattern::requiredPieces(const QString& pattern)
{
    int i = 0;
    QStringList pieces;
    if (!piecesInAlternatives(pattern, i, pieces) || i != pattern.size())
        return QStringList();
    QStringList useful;
    // A single character is the character pre-check's work.
    for (const QString& piece : qAsConst(pieces)) {
        if (piece.size() >= 2)
            useful.append(piece);
    }
    return useful;
}

QString CFilterPattern::compiledForm(const QString& pattern, bool& needsUnicodeClasses)
{
    needsUnicodeClasses = false;
    QString out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    bool afterQuantifier = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= pattern.size() || !isSharedEscape(pattern.at(i + 1), needsUnicodeClasses))
                return QString();
            out += c;
            out += pattern.at(++i);
            afterQuantifier = false;
            continue;
        }
        if (inClass) {
            // POSIX classes ("[:alpha:]") exist for one engine only.
            if (c == QLatin1Char('[') && i + 1 < pattern.size() &&
                QStringLiteral(":.=").contains(pattern.at(i + 1)))
                return QString();
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        // A '+' after a quantifier is possessive to the compiled engine.
        if (c == QLatin1Char('+') && afterQuantifier)
            return QString();
        afterQuantifier = false;
        switch (c.toLatin1()) {
        case '[': {
            int next = i + 1;
            if (next < pattern.size() && pattern.at(next) == QLatin1Char('^'))
                ++next;
            // A ']' first in a class is a literal to one engine only.
            if (next < pattern.size() && pattern.at(next) == QLatin1Char(']'))
                return QString();
            inClass = true;
            out += c;
            break;
        }
        case '(':
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('?')) {
                const QString head = pattern.mid(i, 3);
                if (head != QLatin1String("(?:") && head != QLatin1String("(?=") && head != QLatin1String("(?!"))
                    return QString();
            }
            out += c;
            break;
        case '{': {
            const int length = quantifierLength(pattern, i);
            if (length == 0)
                return QString();
            out += pattern.mid(i, length);
            i += length - 1;
            afterQuantifier = true;
            break;
        }
        case '}':
            return QString();
        case '*':
        case '+':
        case '?':
            out += c;
            afterQuantifier = true;
            break;
        case '$':
            // The compiled engine's '$' also matches before a final newline.
            out += QLatin1String("\\z");
            break;
        default:
            out += c;
            break;
        }
    }
    if (inClass)
        return QString();
    return QStringLiteral("\\A(?:") + out + QStringLiteral(")\\z");
}

CFilterPattern::CFilterPattern(const QString& pattern)
    : m_Fallback(pattern, Qt::CaseInsensitive, QRegExp::RegExp)
{
    m_Valid = m_Fallback.isValid();
    if (!m_Valid)
        return;
    if (needsTheRegExpEngine(pattern))
        return;
    bool unicodeClasses = false;
    const QString compiled = compiledForm(pattern, unicodeClasses);
    if (compiled.isEmpty())
        return;
    QRegularExpression::PatternOptions options = QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption |
                                                 QRegularExpression::DontCaptureOption;
    if (unicodeClasses)
        options |= QRegularExpression::UseUnicodePropertiesOption;
    m_Compiled = QRegularExpression(compiled, options);
    m_UseCompiled = m_Compiled.isValid();
    if (m_UseCompiled) {
        m_Required = requiredCharacters(pattern);
        m_RequiredPieces = requiredPieces(pattern);
    }
}

bool CFilterPattern::exactMatch(const QString& text) const
{
    if (!m_Valid)
        return false;
    if (m_UseCompiled && !needsTheRegExpEngine(text)) {
        // Most names lack a character the pattern needs: a scan over the
        // text is far cheaper than running the expression.
        for (const QChar c : m_Required) {
            if (!text.contains(c))
                return false;
        }
        // Letters of other scripts may match ASCII ones when case is
        // ignored: the pieces are looked for in ASCII texts only.
        if (!m_RequiredPieces.isEmpty() && isAsciiText(text)) {
            for (const QString& piece : m_RequiredPieces) {
                if (!containsAsciiRun(text, piece))
                    return false;
            }
        }
        return m_Compiled.match(text).hasMatch();
    }
    return m_Fallback.exactMatch(text);
}
