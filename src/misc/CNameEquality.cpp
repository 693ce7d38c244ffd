#include "misc/CNameEquality.h"

QString CNameEquality::key(const QString& name)
{
    // Folding can leave a form that is no longer composed.
    return name.normalized(QString::NormalizationForm_KC).toCaseFolded().normalized(QString::NormalizationForm_KC);
}
