#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The process set-up of a test that talks to a host server: a home folder of
// its own (data folder and preferences inside it), preferences written before
// anything reads them (a short request time-out by default), and no proxy
// from the environment. Call once, before the first preference is read.
class CHostServerTestEnvironment
{
public:
    // Keys of the group "communication" given in extra override the defaults.
    static bool prepare(const QString& homeFolder, quint64 timeoutMs = 3000,
                        const QMap<QString, QVariant>& extra = QMap<QString, QVariant>());
    // The preference file prepare wrote.
    static QString preferencesFile(const QString& homeFolder);
};
