// Writes the WebDAV settings template that ships beside the program: the
// official white list of WebDAV hosts, encrypted with the settings-file key.
// The shipped list names no host yet.

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "IniFile/CEncryptedXMLWriter.h"
#include "IniFile/CGlobalData.h"
#include "cryptography/CStaticDataCrypter.h"

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: klMakeWebDAVTemplate <output file>\n");
        return 2;
    }
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(),
                               CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC,
                                                   CEncryptionSettings::ePKCS7));
    CEncryptedXMLWriter writer(&crypter);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("WEBDAVSETTINGS"));
    writer.writeEmptyElement(QStringLiteral("EXPECTEDRESULTS"));
    writer.writeEndElement();
    writer.writeEndDocument();
    const QString target = arguments.at(1);
    const QString temporary = target + QStringLiteral(".new");
    if (!writer.writeFileEncrypted(temporary))
        return 1;
    QFile::remove(target);
    return QFile::rename(temporary, target) ? 0 : 1;
}
