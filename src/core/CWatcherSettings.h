#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What the watcher module needs to watch one space: copied whole, handed over
// as a list of one record.
class CWatcherSettings
{
public:
    CWatcherSettings() = default;
    CWatcherSettings(quint32 spaceID, const QByteArray& globalSpaceID, const QString& rootPath,
                     const QString& watchPath, const QByteArray& data, quint32 options, qint32 mode);

    quint32 m_SpaceID = 0;
    QByteArray m_GlobalSpaceID;
    QString m_RootPath;
    QString m_WatchPath;
    QByteArray m_Data;
    quint32 m_Options = 0;
    // 0: notifications go to the rule engine; 1: archive jobs go straight to the archiver.
    qint32 m_Mode = 0;
};

Q_DECLARE_METATYPE(CWatcherSettings)
Q_DECLARE_METATYPE(QList<CWatcherSettings>)
