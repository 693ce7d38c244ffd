#include "ReaderWriter/HostServerCom/calculateKeyCode.h"

#include <QCryptographicHash>

#include "KLDeployment.h"

static_assert(KL_KEYCODE_SUBSTITUTE_BYTE != 0, "the key-code substitute byte must not be 0");

QByteArray calculateKeyCode(const QByteArray& nextCode, const QString& password)
{
    const QByteArray passwordBytes = QByteArray::fromHex(password.toUtf8());
    if (nextCode.size() < passwordBytes.size())
        return QByteArray();
    QByteArray combined(passwordBytes.size(), '\0');
    for (int i = 0; i < passwordBytes.size(); ++i) {
        const char p = passwordBytes.at(i);
        const char n = nextCode.at(i);
        combined[i] = p == n ? char(KL_KEYCODE_SUBSTITUTE_BYTE) : char(p ^ n);
    }
    return QCryptographicHash::hash(combined, QCryptographicHash::Md5).toHex().toUpper();
}
