#include "cryptography/CHasher.h"

#include <QtCrypto>

namespace
{
bool isInTable(CHasher::THashMode mode)
{
    return static_cast<quint32>(mode) < static_cast<quint32>(CHasher::kModeCount);
}

// The library may list a hash that no provider can then build; such an object
// has no context and is never used.
std::unique_ptr<QCA::Hash> makeHash(const QString& name)
{
    auto hash = std::make_unique<QCA::Hash>(name);
    if (!hash->context())
        return nullptr;
    return hash;
}
} // namespace

CHasher::CHasher()
{
    initialize();
}

CHasher::~CHasher()
{
    cleanUp();
}

void CHasher::cleanUp()
{
    for (auto& hash : m_Hashes)
        hash.reset();
    m_Initializer.reset();
}

bool CHasher::initialize()
{
    if (!m_Initializer)
        m_Initializer = std::make_unique<QCA::Initializer>(QCA::Practical, 64);
    return true;
}

QString CHasher::hashModeName(const THashMode& mode)
{
    switch (mode) {
    case eSHA0:
        return QStringLiteral("sha0");
    case eSHA1:
        return QStringLiteral("sha1");
    case eMD2:
        return QStringLiteral("md2");
    case eMD4:
        return QStringLiteral("md4");
    case eMD5:
        return QStringLiteral("md5");
    case eRIPEMD160:
        return QStringLiteral("ripemd160");
    case eSHA224:
        return QStringLiteral("sha224");
    case eSHA256:
        return QStringLiteral("sha256");
    case eSHA384:
        return QStringLiteral("sha384");
    case eSHA512:
        return QStringLiteral("sha512");
    case eWhirlpool:
        return QStringLiteral("whirlpool");
    default:
        return QString();
    }
}

bool CHasher::isHashModeSupported(const THashMode& mode) const
{
    const QString name = hashModeName(mode);
    return !name.isEmpty() && QCA::isSupported(name.toLatin1().constData());
}

bool CHasher::initHashMode(const THashMode& mode)
{
    if (!isHashModeSupported(mode))
        return false;
    std::unique_ptr<QCA::Hash>& slot = m_Hashes[static_cast<size_t>(mode)];
    if (slot) {
        slot->clear();
        return true;
    }
    slot = makeHash(hashModeName(mode));
    return slot != nullptr;
}

QCA::Hash* CHasher::hashObject(const THashMode& mode) const
{
    if (!isInTable(mode))
        return nullptr;
    return m_Hashes[static_cast<size_t>(mode)].get();
}

bool CHasher::hash(const QByteArray& in, QByteArray& out, const THashMode& mode)
{
    QCA::Hash* object = hashObject(mode);
    if (!object)
        return false;
    out = object->hash(QCA::MemoryRegion(in)).toByteArray();
    object->clear();
    return true;
}

bool CHasher::update(const QByteArray& in, const THashMode& mode)
{
    QCA::Hash* object = hashObject(mode);
    if (!object)
        return false;
    object->update(QCA::MemoryRegion(in));
    return true;
}

bool CHasher::final(QByteArray& out, const THashMode& mode)
{
    QCA::Hash* object = hashObject(mode);
    if (!object)
        return false;
    out = object->final().toByteArray();
    object->clear();
    return true;
}

bool CHasher::hashData(const QByteArray& in, QByteArray& out, const THashMode& mode)
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    const QString name = hashModeName(mode);
    if (name.isEmpty() || !QCA::isSupported(name.toLatin1().constData()))
        return false;
    const std::unique_ptr<QCA::Hash> object = makeHash(name);
    if (!object)
        return false;
    out = object->hash(QCA::MemoryRegion(in)).toByteArray();
    return true;
}
