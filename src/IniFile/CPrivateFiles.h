#pragma once

#include <QByteArray>
#include <QString>

class CEncryptedXMLWriter;
class IEncryption;

// The one place where the system's private folders and files get their
// protection: folders it creates for itself are readable by the user alone,
// and the files that hold identities, keys and cookies are replaced in one
// step, so that a failed write never leaves a truncated file behind.
class CPrivateFiles
{
public:
    // Creates the folder with all missing parents; every folder created here
    // gets the mode 0700. True when the folder exists afterwards.
    static bool createFolder(const QString& path);

    // Writes the bytes to a temporary file beside the target and renames it
    // over the target; a private file has the mode 0600 from the moment its
    // temporary file exists, any other keeps the mode of the file it replaces. On failure the earlier file is untouched
    // and false is returned (the reason is in errorText).
    static bool writeFile(const QString& path, const QByteArray& data, QString* errorText = nullptr,
                          bool privateFile = true);

    // The document of the writer, encrypted by the crypter, in the form the
    // encrypted XML reader reads (one length-prefixed byte array), written as
    // writeFile does. The writer logs a failed encryption, this a failed write.
    static bool writeEncryptedXML(const QString& path, CEncryptedXMLWriter& writer, IEncryption* crypter,
                                  bool privateFile = true);
};
