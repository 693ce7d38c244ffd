#include "misc/CPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "fsapi/CPathOperations.h"
#include "threading/assertions/assertion.h"

CPath::CPath()
    : m_TrailingSlash(false)
    , m_LeadingSlash(false)
    , m_Dirty(false)
{
}

CPath::CPath(const char* path)
    : CPath(QString::fromUtf8(path))
{
}

CPath::CPath(const QString& path)
    : CPath()
{
    setPath(path);
}

CPath::CPath(const QFileInfo& info)
    : CPath(info.absoluteFilePath())
{
}

CPath::CPath(const QDir& dir)
    : CPath(dir.absolutePath())
{
}

CPath::CPath(const QFile& file)
    : CPath(file.fileName())
{
}

CPath::CPath(const CPath& other)
    : m_Path(other.m_Path)
    , m_TrailingSlash(other.m_TrailingSlash)
    , m_LeadingSlash(other.m_LeadingSlash)
    , m_Dirty(other.m_Dirty)
{
    normalize();
}

CPath& CPath::operator=(const CPath& other)
{
    // Copied first, then parsed: a source edited through operator[] would
    // otherwise hand over a component that holds separators.
    if (this != &other) {
        m_Path = other.m_Path;
        m_TrailingSlash = other.m_TrailingSlash;
        m_LeadingSlash = other.m_LeadingSlash;
        m_Dirty = other.m_Dirty;
    }
    normalize();
    return *this;
}

void CPath::setPath(const QString& path)
{
    parse(path);
}

void CPath::parse(const QString& path) const
{
    if (path.isEmpty()) {
        m_Path.clear();
        m_LeadingSlash = false;
        m_TrailingSlash = false;
        return;
    }
    m_Path = CPathOperations::splitPathComponents(path, false);
    const QString slashed = CPathOperations::toSlashSeparators(path, false);
    m_TrailingSlash = slashed.endsWith(QLatin1Char('/'));
    m_LeadingSlash = slashed.startsWith(QLatin1Char('/'));
}

void CPath::normalize() const
{
    if (!m_Dirty)
        return;
    m_Dirty = false;
    parse(rawString());
}

QString CPath::rawString() const
{
    QString text;
    if (m_LeadingSlash)
        text = QStringLiteral("/");
    text += m_Path.join(QLatin1Char('/'));
    if (m_TrailingSlash && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QString CPath::toString() const
{
    normalize();
    return rawString();
}

QString CPath::toNativeString() const
{
    return CPathOperations::toNativeSeparators(toString(), false);
}

bool CPath::isEmpty() const
{
    return toString().isEmpty();
}

void CPath::setTrailingSlash(bool trailingSlash)
{
    m_TrailingSlash = trailingSlash;
}

bool CPath::endsWithSlash() const
{
    normalize();
    return m_TrailingSlash;
}

bool CPath::startsWithSlash() const
{
    normalize();
    return m_LeadingSlash;
}

int CPath::count() const
{
    normalize();
    return m_Path.size();
}

QString CPath::at(int index) const
{
    normalize();
    return m_Path.value(index);
}

bool CPath::operator==(const CPath& other) const
{
    normalize();
    other.normalize();
    return m_LeadingSlash == other.m_LeadingSlash && m_TrailingSlash == other.m_TrailingSlash &&
           m_Path == other.m_Path;
}

QString& CPath::operator[](int index)
{
    normalize();
    m_Dirty = true;
    return m_Path[index];
}

QString& CPath::lastComponent()
{
    normalize();
    if (m_Path.isEmpty())
        m_Path.append(QString());
    m_Dirty = true;
    return m_Path.last();
}

CPath CPath::parentPath() const
{
    normalize();
    CPath result(*this);
    result.m_TrailingSlash = true;
    if (result.m_Path.isEmpty()) {
        criticalAssert("!ret.m_Path.isEmpty()", __FILE__, __LINE__);
        return result;
    }
    result.m_Path.removeLast();
    return result;
}

CPath CPath::relativePath(const CPath& path) const
{
    CPath result(path);
    for (const QString& component : qAsConst(m_Path)) {
        if (!result.m_Path.isEmpty() && result.m_Path.first() == component)
            result.m_Path.removeFirst();
    }
    result.m_LeadingSlash = false;
    return result;
}

CPath& CPath::operator+=(const CPath& other)
{
    normalize();
    CPath appended(other);
    const bool glue = !m_TrailingSlash && !m_Path.isEmpty() && !appended.m_LeadingSlash;
    if (glue && !appended.m_Path.isEmpty())
        m_Path.last() += appended.m_Path.takeFirst();
    m_Path += appended.m_Path;
    m_TrailingSlash = appended.m_TrailingSlash;
    return *this;
}

CPath CPath::operator+(const CPath& other) const
{
    return join(other, QString());
}

CPath CPath::join(const CPath& other, const QString& extension) const
{
    CPath result(*this);
    result += other;
    if (!extension.isEmpty()) {
        QString suffix = extension;
        CPathOperations::removeSeparators(suffix, false);
        result += CPath(QLatin1Char('.') + suffix);
    }
    return result;
}

void CPath::prepend(const CPath& other)
{
    normalize();
    CPath result(other);
    result += *this;
    *this = result;
}

bool operator<(const CPath& lhs, const CPath& rhs)
{
    return lhs.toString() < rhs.toString();
}

uint qHash(const CPath& rhs, uint seed)
{
    const QString text = rhs.toString();
    if (text.isEmpty())
        criticalAssert("!rhs.toString().isEmpty()", __FILE__, __LINE__);
    return qHash(text.toLower(), seed);
}

QDebug operator<<(QDebug debug, const CPath& path)
{
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << QString(QLatin1Char('"') + path.toString() + QLatin1Char('"'));
    return debug;
}
