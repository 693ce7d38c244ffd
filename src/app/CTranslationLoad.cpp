#include "app/CTranslationLoad.h"

#include <QFileInfo>
#include <QTranslator>

#include "threading/logging/createLogStream.h"

CTranslationLoad::TResult CTranslationLoad::load(QTranslator& translator, const QString& baseName,
                                                 const QString& folder)
{
    if (translator.load(baseName, folder))
        return eLoaded;
    const QString path = folder + baseName + QStringLiteral(".qm");
    if (!QFileInfo::exists(path)) {
        KL_DEBUG << "no translation file" << path << "- the built-in texts are used";
        return eNoFile;
    }
    KL_CRITICAL << "failed loading translation file" << path;
    return eUnreadable;
}
