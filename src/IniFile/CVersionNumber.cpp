#include "IniFile/CVersionNumber.h"

#include <QFile>
#include <QStringList>

#include "threading/assertions/assertion.h"

CVersionNumber::CVersionNumber(quint32 major, quint32 minor, quint32 build)
    : m_Major(major)
    , m_Minor(minor)
    , m_Build(build)
{
}

QString CVersionNumber::toString(QChar separator) const
{
    if (isNull())
        return QString();
    return QStringLiteral("%1%2%3%4%5")
        .arg(m_Major)
        .arg(separator)
        .arg(m_Minor)
        .arg(separator)
        .arg(m_Build, 3, 10, QLatin1Char('0'));
}

void CVersionNumber::setVersion(const QString& text, QChar separator)
{
    if (text.isEmpty()) {
        m_Major = m_Minor = m_Build = 0;
        return;
    }
    const QStringList numbers = text.split(separator, Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (numbers.size() != 3) {
        criticalAssert("(3 == numbers.size())", __FILE__, __LINE__);
        return;
    }
    // Each part takes the converted value (0 when it is no number) before the
    // check, so a failed parse stops with that part at 0 and the later ones unchanged.
    bool ok = false;
    m_Major = numbers.at(0).toUInt(&ok, 10);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return;
    }
    m_Minor = numbers.at(1).toUInt(&ok, 10);
    if (!ok) {
        criticalAssert("ok", __FILE__, __LINE__);
        return;
    }
    m_Build = numbers.at(2).toUInt(&ok, 10);
    if (!ok)
        criticalAssert("ok", __FILE__, __LINE__);
}

CVersionNumber CVersionNumber::fromString(const QString& text, QChar separator)
{
    CVersionNumber version;
    version.setVersion(text, separator);
    return version;
}

bool CVersionNumber::readFromFile(const QString& path, QChar separator)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString line = QString::fromLocal8Bit(file.readLine()).trimmed();
    setVersion(line, separator);
    return !isNull();
}

bool CVersionNumber::writeToFile(const QString& path, QChar separator) const
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (isNull())
        return false;
    const QByteArray text = toString(separator).toLocal8Bit();
    return file.write(text) == text.size() && file.flush();
}

bool CVersionNumber::operator<(const CVersionNumber& rhs) const
{
    if (m_Major != rhs.m_Major)
        return m_Major < rhs.m_Major;
    if (m_Minor != rhs.m_Minor)
        return m_Minor < rhs.m_Minor;
    return m_Build < rhs.m_Build;
}

bool CVersionNumber::operator==(const CVersionNumber& rhs) const
{
    return m_Major == rhs.m_Major && m_Minor == rhs.m_Minor && m_Build == rhs.m_Build;
}
