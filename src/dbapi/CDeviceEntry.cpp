#include "dbapi/CDeviceEntry.h"

QString CDeviceEntry::toString() const
{
    QString text = QStringLiteral("\n\t id: ") + QString::number(m_ID);
    const auto add = [&text](const char* label, const QString& value) {
        text += QStringLiteral("\n\t") + QLatin1String(label) + value;
    };
    add("spaceID: ", QString::number(m_SpaceID));
    add("userID: ", QString::number(m_UserID));
    add("RegServerDeviceID: ", QString::number(m_RegServerDeviceID));
    add("GlobalID: ", m_GlobalID);
    add("DeviceName: ", m_DeviceName);
    add("LastOnline: ", QString::number(m_LastOnline, 'g', 6));
    add("DeviceStatus: ", QString::number(m_DeviceStatus));
    return text + QStringLiteral("\n\t");
}
