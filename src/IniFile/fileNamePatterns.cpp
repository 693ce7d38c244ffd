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
    const QString pattern =
        QStringLiteral("([\\s\\.]$|[<>:\"\\\\\\|\\*\\?") + controlCharacters() + QStringLiteral("])");
    QRegExp expression(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    return expression.indexIn(text) >= 0;
}

bool isInvalidFileName(const QString& text)
{
    const QString pattern = QStringLiteral("^") + kDeviceNames + QStringLiteral("$|([\\s\\.]$|[<>:\"\\\\/\\|\\*\\?") +
                            controlCharacters() + QStringLiteral("])");
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.indexIn(text) >= 0;
}

bool isReservedDeviceName(const QString& text)
{
    const QString pattern = QStringLiteral("^") + kDeviceNames + QStringLiteral("((\\.)(\\w|\\W){0,}){0,}$");
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
    return expression.exactMatch(text);
}
