#pragma once

#include <QMap>
#include <QString>

// Which language the user interface runs in, and which languages the settings
// dialog may offer.
class CTranslationChoose
{
public:
    virtual ~CTranslationChoose() = default;

    // The language code named by a marker file in the data folder (the last
    // match by name), else the language of the system locale.
    static QString getDefaultLanguage(const QString& dataPath);
    // Language code to display name, from the encrypted "Languages.ini" beside
    // the program; only codes whose translation file exists are kept.
    static QMap<QString, QString> initLanguageMap();
};
