#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>

namespace QCA
{
class Hash;
class Initializer;
} // namespace QCA

// One restartable hash object per mode, for one-shot digests and for digests
// built up piece by piece. Not thread-safe: one owner, one thread at a time.
class CHasher
{
public:
    enum THashMode : qint32
    {
        eSHA0 = 0,
        eSHA1 = 1,
        eMD2 = 2,
        eMD4 = 3,
        eMD5 = 4,
        eRIPEMD160 = 5,
        eSHA224 = 6,
        eSHA256 = 7,
        eSHA384 = 8,
        eSHA512 = 9,
        eWhirlpool = 10
    };
    static constexpr int kModeCount = 11;

    CHasher();
    virtual ~CHasher();
    CHasher(const CHasher&) = delete;
    CHasher& operator=(const CHasher&) = delete;

    bool initialize();

    // The cipher library's name of a mode; empty for a value outside the table.
    static QString hashModeName(const THashMode& mode);
    bool isHashModeSupported(const THashMode& mode) const;
    // Makes the mode's hash object, or restarts it when it exists.
    bool initHashMode(const THashMode& mode);

    // One-shot digest; it drops a digest of the same mode being built by update.
    bool hash(const QByteArray& in, QByteArray& out, const THashMode& mode);
    bool update(const QByteArray& in, const THashMode& mode);
    // The digest of everything added since the last restart; restarts the mode.
    bool final(QByteArray& out, const THashMode& mode);

    static bool hashData(const QByteArray& in, QByteArray& out, const THashMode& mode);

private:
    void cleanUp();
    QCA::Hash* hashObject(const THashMode& mode) const;

    std::unique_ptr<QCA::Initializer> m_Initializer;
    std::array<std::unique_ptr<QCA::Hash>, kModeCount> m_Hashes;
};
