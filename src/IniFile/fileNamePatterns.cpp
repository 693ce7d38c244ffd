#include "IniFile/fileNamePatterns.h"

#include <QRegExp>

namespace
{
// "\x0000" to "\x001F": the 32 control characters in the pattern syntax.
QString controlCharacters()
{
    QString text;
    for (int code = 0; code < 0x20; ++code)
        text += QStringLiteral("\\x") + QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    return text;
}

const QString kDeviceNames = QStringLiteral("(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|CLOCK\\$)");

// Every name and folder of a walk passes the two checks below: they are plain
// character scans, deciding as the reserved device names, the trailing space
// or dot and the refused characters of isReservedDeviceName and
// isValidFileName.
bool endsWithSpaceOrDot(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar last = text.at(text.size() - 1);
    return last.isSpace() || last == QLatin1Char('.');
}

bool holdsRefusedCharacter(const QString& text, bool slashRefused)
{
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code < 0x20)
            return true;
        switch (code) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '\\':
        case '|':
        case '*':
        case '?':
            return true;
        case '/':
            if (slashRefused)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Letter case is compared per character through its lower case, as the
// expression engine does.
bool equalsIgnoringCase(const QString& text, const char* lowerName)
{
    const int length = int(qstrlen(lowerName));
    if (text.size() != length)
        return false;
    for (int i = 0; i < length; ++i) {
        if (text.at(i).toLower() != QLatin1Char(lowerName[i]))
            return false;
    }
    return true;
}

bool isDeviceName(const QString& text)
{
    static const char* const kFixed[] = {"con", "prn", "aux", "nul", "clock$"};
    for (const char* name : kFixed) {
        if (equalsIgnoringCase(text, name))
            return true;
    }
    if (text.size() != 4)
        return false;
    const QChar digit = text.at(3);
    if (digit < QLatin1Char('1') || digit > QLatin1Char('9'))
        return false;
    const QString head = text.left(3);
    return equalsIgnoringCase(head, "com") || equalsIgnoringCase(head, "lpt");
}
} // namespace

bool isValidFileName(const QString& text)
{
    const QString control = controlCharacters();
    const QString inner = QStringLiteral("<>:\"\\\\/\\|\\*\\?") + control + QStringLiteral("\\.");
    const QString pattern = QStringLiteral("([^\\s<>:\"\\\\/\\|\\*\\?\\.])(((\\.[^") + inner + QStringLiteral("])|([^") +
                            inner + QStringLiteral("])){0,}(\\.{0,1}[^\\s") + inner + QStringLiteral("])){0,1}$");
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.exactMatch(text);
}

bool containsInvalidPathCharacters(const QString& text)
{
    return endsWithSpaceOrDot(text) || holdsRefusedCharacter(text, false);
}

bool isInvalidFileName(const QString& text)
{
    return isDeviceName(text) || endsWithSpaceOrDot(text) || holdsRefusedCharacter(text, true);
}

bool isReservedDeviceName(const QString& text)
{
    const QString pattern = QStringLiteral("^") + kDeviceNames + QStringLiteral("((\\.)(\\w|\\W){0,}){0,}$");
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.exactMatch(text);
}
