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
    // Whether the encrypted "LangForDist.ini" beside the program offers the
    // language to this installation's distributor.
    static bool isDistAllowed(const QString& language);
    // Sets each language to the user's one when it is allowed and its
    // translation file exists in the program folder; otherwise it stays as preset.
    static void chooseLanguage(const QString& programFolder, const QString& dataFolder, QString& programLanguage,
                               QString& libraryLanguage);
};
