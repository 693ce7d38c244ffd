#include "cryptography/CCryptographicKeyGenerator.h"

#include <QtCrypto>

#include "threading/logging/createLogStream.h"

bool CCryptographicKeyGenerator::isHashModeSupported(const CHasher::THashMode& mode, QString& name)
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    name = CHasher::hashModeName(mode);
    if (name.isEmpty())
        name = QStringLiteral("md5");
    if (QCA::isSupported(name.toLatin1().constData()))
        return true;

    KL_CRITICAL << QString(QLatin1Char('"') + name + QLatin1Char('"')) << "not supported!";
    QStringList features;
    const QStringList supported = QCA::supportedFeatures();
    for (const QString& feature : supported)
        features << QLatin1Char('"') + feature + QLatin1Char('"');
    KL_DEBUG << "Supported features:" << QString(QLatin1Char('(') + features.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return false;
}

QByteArray CCryptographicKeyGenerator::digest(const QString& name, const QByteArray& data)
{
    QCA::Hash hash(name);
    if (!hash.context())
        return QByteArray();
    return hash.hash(QCA::MemoryRegion(data)).toByteArray();
}

bool CCryptographicKeyGenerator::generateKey(const QByteArray& data, QByteArray& key, const CHasher::THashMode& mode)
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    QString name;
    if (!isHashModeSupported(mode, name))
        return false;
    key = digest(name, data);
    return !key.isEmpty();
}

bool CCryptographicKeyGenerator::generateKey(const QByteArray& first, const QByteArray& second, QByteArray& key,
                                             const CHasher::THashMode& mode)
{
    const QCA::Initializer initializer(QCA::Practical, 64);
    QString name;
    if (!isHashModeSupported(mode, name) || first.isEmpty() || second.isEmpty())
        return false;
    const QByteArray h1 = digest(name, first);
    const QByteArray h2 = digest(name, second);
    if (h1.isEmpty() || h2.isEmpty())
        return false;
    QByteArray mixed;
    mixed.reserve(h1.size() * 2);
    for (int i = 0; i < h1.size(); ++i) {
        mixed.append(h1.at(i));
        mixed.append(i < h2.size() ? h2.at(i) : '\0');
    }
    key = digest(name, mixed);
    return !key.isEmpty();
}

bool CCryptographicKeyGenerator::generateRandomKey(int size, QByteArray& key)
{
    if (size <= 0)
        return false;
    const QCA::Initializer initializer(QCA::Practical, 64);
    key = QCA::Random::randomArray(size).toByteArray();
    return key.size() == size;
}
