#pragma once

#include <QSettings>
#include <QString>

// QSettings reads a file it cannot parse as if it held nothing (or only the
// lines before the damage), so a loader that trusted it would take a broken
// filter or file-types file for an empty one without a word. The loaders ask
// this first and refuse such a file, keeping what they already hold.
// Returns the end of the log line for a file that cannot be used, or an empty
// text for a readable one.
inline QString settingsFileFault(const QSettings& settings)
{
    // Sections are parsed only when first read, and only then is a fault in
    // them known: read every key before asking.
    settings.allKeys();
    switch (settings.status()) {
    case QSettings::NoError:
        return QString();
    case QSettings::AccessError:
        return QStringLiteral("cannot be read.");
    case QSettings::FormatError:
        break;
    }
    return QStringLiteral("is damaged.");
}
