#pragma once

#include <QString>

// The passphrase of this installation's recovery files: a random key made
// on first use and kept in a file of the user's alone in the user data
// folder, so that the space keys and passwords in recovery files (and in
// their copies in a folder the user chose) are not protected by a key that
// every copy of the program carries. Files written under the built-in
// settings-file key, its former value, stay readable.
class CNQVPassPhrase
{
public:
    // Empty when there is no key and none can be made (create) or read.
    static QString current(bool create);
    // The passphrase recovery files had before this installation made its own.
    static QString previous();
    static QString keyFilePath();
};
