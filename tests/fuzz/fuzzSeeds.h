#pragma once

// What every harness of this folder shares: no log output while fuzzing, and
// the seed files written into the folder named by KL_FUZZ_SEEDS.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{
inline void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// A selector byte, then the input proper: one target reaches several readers.
inline QByteArray withMode(char mode, const QByteArray& bytes)
{
    return QByteArray(1, mode) + bytes;
}

inline void writeSeeds(const QList<QByteArray>& seeds)
{
    const char* folder = std::getenv("KL_FUZZ_SEEDS");
    if (!folder)
        return;
    const QString path = QString::fromLocal8Bit(folder);
    QDir().mkpath(path);
    for (int i = 0; i < seeds.size(); ++i) {
        QFile file(QStringLiteral("%1/seed_%2").arg(path).arg(i, 3, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly))
            file.write(seeds.at(i));
    }
}

// A broken promise ends the run, naming it, so that the input is kept.
inline void require(bool promise, const char* what)
{
    if (promise)
        return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}
} // namespace fuzz
