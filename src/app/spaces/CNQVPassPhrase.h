#pragma once

#include <QString>
#include <QStringList>

// The passphrases of the recovery files. They are written under the key of
// the preferences (by default the built-in settings-file key), so that the
// files and their copies stay readable after the installation is gone.
// Earlier versions wrote them under a random key of this installation, kept
// in "nqv.key": such files still read, and are then written again.
class CNQVPassPhrase
{
public:
    static QString current();
    // The keys older files may be under, to be tried after the current one:
    // this installation's random key (while its file is there) and the
    // built-in key. Never the current key itself.
    static QStringList former();
    static QString keyFilePath();
    // Deletes the installation's random key. Only once no file needs it.
    static bool removeInstallationKey();
};
