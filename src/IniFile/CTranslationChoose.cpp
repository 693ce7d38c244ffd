#include "IniFile/CTranslationChoose.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegExp>
#include <QStringList>

#include "IniFile/CGlobalData.h"
#include "cryptography/CStaticDataCrypter.h"
#include "threading/logging/createLogStream.h"

QString CTranslationChoose::getDefaultLanguage(const QString& dataPath)
{
    const QRegExp codePattern(QStringLiteral("^[a-z]{2,2}_{0,1}[A-Za-z]{0,2}$"), Qt::CaseSensitive, QRegExp::RegExp);
    QString code;
    const QStringList files = QDir(dataPath).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files) {
        if (codePattern.exactMatch(name))
            code = name;
    }
    if (!code.isEmpty())
        return code;
    const QString language = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

namespace
{
// The plain text of one of the encrypted language data files beside the
// program; false when it is missing or does not decrypt.
bool readLanguageDataFile(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(),
                               CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC,
                                                   CEncryptionSettings::ePKCS7));
    QByteArray plain;
    if (!crypter.decrypt(file.readAll(), plain)) {
        KL_CRITICAL << "Could not decrypt!";
        return false;
    }
    const int zero = plain.indexOf('\0');
    text = QString::fromLatin1(zero < 0 ? plain : plain.left(zero));
    return true;
}
} // namespace

bool CTranslationChoose::isDistAllowed(const QString& language)
{
    QString text;
    if (!readLanguageDataFile(CGlobalData::instance()->getApplicationPath() + QStringLiteral("LangForDist.ini"), text))
        return false;
    const QString distributor = CGlobalData::instance()->getDistributor();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('='));
        if (fields.size() != 2 || fields.at(0).compare(language, Qt::CaseInsensitive) != 0)
            continue;
        if (fields.at(1).compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0 ||
            fields.at(1).contains(distributor, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CTranslationChoose::chooseLanguage(const QString& programFolder, const QString& dataFolder,
                                        QString& programLanguage, QString& libraryLanguage)
{
    const QString programPattern = programFolder + QStringLiteral("KorvaluneNXT_") + QStringLiteral("%1.qm");
    const QString libraryPattern = programFolder + QStringLiteral("qt_") + QStringLiteral("%1.qm");
    const QString language = getDefaultLanguage(dataFolder);
    KL_DEBUG << "language" << language;
    const QString programFile = programPattern.arg(language);
    const QString libraryFile = libraryPattern.arg(language);
    KL_DEBUG << programFile << libraryFile;
    const bool programExists = QFileInfo::exists(programFile);
    const bool libraryExists = QFileInfo::exists(libraryFile);
    if (!isDistAllowed(language))
        return;
    KL_DEBUG << language << (programExists ? "true" : "false") << (libraryExists ? "true" : "false");
    if (programExists)
        programLanguage = language;
    if (libraryExists)
        libraryLanguage = language;
}

QMap<QString, QString> CTranslationChoose::initLanguageMap()
{
    QMap<QString, QString> languages;
    const QString programFolder = CGlobalData::instance()->getApplicationPath();
    QFile file(programFolder + QStringLiteral("Languages.ini"));
    if (!file.open(QIODevice::ReadOnly))
        return languages;
    CStaticDataCrypter crypter(CGlobalData::getSettingsFileKey(),
                               CEncryptionSettings(CEncryptionSettings::eAES256, CEncryptionSettings::eCBC,
                                                   CEncryptionSettings::ePKCS7));
    QByteArray plain;
    if (!crypter.decrypt(file.readAll(), plain)) {
        KL_CRITICAL << "Could not decrypt!";
        return languages;
    }
    const int zero = plain.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? plain : plain.left(zero));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('='));
        if (fields.size() < 2)
            continue;
        if (QFileInfo::exists(programFolder + QStringLiteral("KorvaluneNXT_") + fields.at(0) + QStringLiteral(".qm")))
            languages.insert(fields.at(0).trimmed(), fields.at(1).trimmed());
    }
    file.close();
    return languages;
}
