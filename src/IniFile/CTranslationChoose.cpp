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
