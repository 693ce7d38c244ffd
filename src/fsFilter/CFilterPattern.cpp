#include "fsFilter/CFilterPattern.h"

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
            ++i;
            bool lookAround = false;
            if (i < pattern.size() && pattern.at(i) == QLatin1Char('?')) {
                lookAround = i + 1 < pattern.size() && pattern.at(i + 1) != QLatin1Char(':');
                i += 2;
            }
            if (!requiredInAlternatives(pattern, i, atom) || i >= pattern.size())
                return false;
            ++i;
            if (lookAround)
                atom.clear();
            break;
        }
        case '[':
            ++i;
            if (i < pattern.size() && pattern.at(i) == QLatin1Char('^'))
                ++i;
            while (i < pattern.size() && pattern.at(i) != QLatin1Char(']'))
                i += pattern.at(i) == QLatin1Char('\\') ? 2 : 1;
            if (i >= pattern.size())
                return false;
            ++i;
            break;
        case '\\': {
            if (i + 1 >= pattern.size())
                return false;
            const QChar escaped = pattern.at(i + 1);
            if (escaped.unicode() < 128 && !escaped.isLetterOrNumber())
                atom = escaped;
            i += 2;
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
        bool optional = false;
        if (i < pattern.size()) {
            const QChar q = pattern.at(i);
            if (q == QLatin1Char('*') || q == QLatin1Char('?')) {
                optional = true;
                ++i;
            } else if (q == QLatin1Char('+')) {
                ++i;
            } else if (q == QLatin1Char('{')) {
                const int length = quantifierLength(pattern, i);
                if (length == 0)
                    return false;
                int j = i + 1;
                int least = 0;
                while (isAsciiDigit(pattern.at(j)))
                    least = least * 10 + (pattern.at(j++).unicode() - '0');
                optional = least == 0;
                i += length;
            }
            if (i < pattern.size() && pattern.at(i) == QLatin1Char('?') && q != QLatin1Char('?'))
                ++i;
        }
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
} // namespace

QString CFilterPattern::requiredCharacters(const QString& pattern)
{
    int i = 0;
    QString required;
    if (!requiredInAlternatives(pattern, i, required) || i != pattern.size())
        return QString();
    return required;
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
    if (m_UseCompiled)
        m_Required = requiredCharacters(pattern);
}

bool CFilterPattern::exactMatch(const QString& text) const
{
    if (!m_Valid)
        return false;
    if (m_UseCompiled) {
        // Most names lack a character the pattern needs: a scan over the
        // text is far cheaper than running the expression.
        for (const QChar c : m_Required) {
            if (!text.contains(c))
                return false;
        }
        return m_Compiled.match(text).hasMatch();
    }
    return m_Fallback.exactMatch(text);
}
