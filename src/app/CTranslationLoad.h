#pragma once

#include <QString>

class QTranslator;

// Loads one translation at start-up. A language without a translation file
// is an ordinary case (the built-in texts are that language); a file that is
// there and cannot be read is a fault of the installation.
class CTranslationLoad
{
public:
    enum TResult { eLoaded, eNoFile, eUnreadable };

    // Loads `baseName` from `folder` (which ends with a separator) into the
    // translator and logs the outcome at the level it deserves.
    static TResult load(QTranslator& translator, const QString& baseName, const QString& folder);
};
