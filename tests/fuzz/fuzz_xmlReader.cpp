// Fuzz target of the XML reader behind the answers of the registration,
// host and statistics servers: any text is a document or none, and every
// lookup of a document or of none answers.
#include <QByteArray>
#include <QDomNode>
#include <cstdint>

#include "IniFile/CXMLReader.h"
#include "fuzzSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(fuzz::quiet);
    fuzz::writeSeeds(
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><answer><status>0</status><logpagesize>4096</logpagesize>"
         "<version>2.0.1</version><spacekey>00ff</spacekey></answer>",
         "<a><version/><version>1</version><b x=\"1\"><![CDATA[<version>]]></b></a>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;&amp;&#65;</a>"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    CXMLReader reader;
    reader.loadInXMLByString(QString::fromUtf8(bytes));
    reader.getLogPageSize();
    reader.getVersion();
    reader.getSpaceKey();
    reader.getTagValue(QStringLiteral("status"));
    reader.getFirstElement(QStringLiteral("a")).firstChild().nodeValue();
    reader.toString();
    return 0;
}
