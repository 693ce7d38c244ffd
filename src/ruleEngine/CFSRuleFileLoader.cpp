#include "ruleEngine/CFSRuleFileLoader.h"

#include <QFile>
#include <QFileInfo>

#include "IniFile/CGlobalData.h"
#include "IniFile/CPrivateFiles.h"
#include "clipsInterface/CClipsEnvironment.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr int kImageCompression = 1;
} // namespace

CFSRuleFileLoader::TRuleFiles CFSRuleFileLoader::programFiles()
{
    CGlobalData* data = CGlobalData::instance();
    TRuleFiles files;
    files.enginePath = data->getRuleEnginePath(true);
    files.constructsFile = data->getConstructsFile(true);
    files.rulesFile = data->getRulesFile(true);
    files.encodedImage = data->getRuleEncodedDataFile(true);
    files.binaryImage = data->getRuleBinaryDataFile(true);
    return files;
}

bool CFSRuleFileLoader::load(CClipsEnvironment& environment, const TRuleFiles& files)
{
    QString enginePath = files.enginePath;
    if (enginePath.endsWith(QLatin1Char('/')))
        enginePath.chop(1);
    if (!QFileInfo(enginePath).isDir()) {
        KL_CRITICAL << "rule engine config path" << quoted(enginePath) << "does not exist";
        return false;
    }
    if (QFileInfo::exists(files.constructsFile) && QFileInfo::exists(files.rulesFile))
        return loadTextFiles(environment, files);
    return loadEncodedImage(environment, files);
}

bool CFSRuleFileLoader::loadTextFiles(CClipsEnvironment& environment, const TRuleFiles& files)
{
    if (!environment.load(files.constructsFile)) {
        KL_CRITICAL << "failed to load constructs data file:" << quoted(files.constructsFile);
        return false;
    }
    if (!environment.load(files.rulesFile)) {
        KL_CRITICAL << "failed to load rules data file:" << quoted(files.rulesFile);
        return false;
    }
    // An image that exists is kept: the text files are the rules' source.
    if (QFileInfo::exists(files.binaryImage) || QFileInfo::exists(files.encodedImage))
        return true;

    KL_DEBUG << "generating binary data file:" << quoted(files.binaryImage);
    if (!environment.bsave(files.binaryImage)) {
        KL_CRITICAL << "failed to save ..." << quoted(files.binaryImage);
        return false;
    }
    KL_DEBUG << "generating encoded binary data file:" << quoted(files.binaryImage);
    QFile binary(files.binaryImage);
    if (binary.open(QIODevice::ReadOnly)) {
        const QByteArray encoded = qCompress(binary.readAll().toBase64(), kImageCompression);
        binary.close();
        // Written in one step: a failed write leaves no partial image behind,
        // which would stand in for the rules on every later start.
        QString error;
        if (!CPrivateFiles::writeFile(files.encodedImage, encoded, &error, false)) {
            KL_CRITICAL << "failed to write encoded data file:" << quoted(files.encodedImage) << error;
            QFile::remove(files.encodedImage);
        }
    } else {
        KL_CRITICAL << "failed to read" << quoted(files.binaryImage);
    }
    QFile::remove(files.binaryImage);
    return true;
}

bool CFSRuleFileLoader::loadEncodedImage(CClipsEnvironment& environment, const TRuleFiles& files)
{
    if (QFileInfo::exists(files.binaryImage))
        QFile::remove(files.binaryImage);
    if (!QFileInfo::exists(files.encodedImage)) {
        KL_CRITICAL << "no data file:" << quoted(files.encodedImage) << "found ...";
        return false;
    }
    QFile encoded(files.encodedImage);
    QFile binary(files.binaryImage);
    if (encoded.open(QIODevice::ReadOnly) && binary.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QByteArray image = QByteArray::fromBase64(qUncompress(encoded.readAll()));
        if (binary.write(image) == -1) {
            KL_CRITICAL << "error decoding data file:" << quoted(files.encodedImage);
            binary.close();
            QFile::remove(files.binaryImage);
            return false;
        }
        binary.close();
    }
    encoded.close();
    const bool loaded = environment.bload(files.binaryImage);
    if (!loaded) {
        KL_CRITICAL << "failed to load binary data file:" << quoted(files.binaryImage);
    }
    QFile::remove(files.binaryImage);
    return loaded;
}
