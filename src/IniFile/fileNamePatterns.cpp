#include "IniFile/fileNamePatterns.h"

#include <QHash>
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

// Every name of a folder walk passes these checks: a pattern is compiled once
// per thread (a compiled expression keeps its last match, so threads do not
// share one).
QRegExp& compiledOnce(const QString& pattern, Qt::CaseSensitivity sensitivity)
{
    thread_local QHash<QString, QRegExp> compiled[2];
    QHash<QString, QRegExp>& table = compiled[sensitivity == Qt::CaseSensitive ? 1 : 0];
    auto found = table.find(pattern);
    if (found == table.end())
        found = table.insert(pattern, QRegExp(pattern, sensitivity, QRegExp::RegExp));
    return *found;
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
    static const QString pattern =
        QStringLiteral("([\\s\\.]$|[<>:\"\\\\\\|\\*\\?") + controlCharacters() + QStringLiteral("])");
    return compiledOnce(pattern, Qt::CaseSensitive).indexIn(text) >= 0;
}

bool isInvalidFileName(const QString& text)
{
    static const QString pattern = QStringLiteral("^") + kDeviceNames +
                                   QStringLiteral("$|([\\s\\.]$|[<>:\"\\\\/\\|\\*\\?") + controlCharacters() +
                                   QStringLiteral("])");
    return compiledOnce(pattern, Qt::CaseInsensitive).indexIn(text) >= 0;
}

bool isReservedDeviceName(const QString& text)
{
    const QString pattern = QStringLiteral("^") + kDeviceNames + QStringLiteral("((\\.)(\\w|\\W){0,}){0,}$");
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.exactMatch(text);
}
