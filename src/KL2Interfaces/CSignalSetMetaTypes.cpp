#include "KL2Interfaces/CSignalSetMetaTypes.h"

#include <QMetaType>

#include "IniFile/CBlobConverter.h"

void CSignalSetMetaTypes::registerAll()
{
    static const bool registered = [] {
        // The objects passed by pointer are owned by their holder count, never
        // copied: a queued connection only needs to carry the pointer value.
        for (const char* name :
             {"AEvent*", "CArchiveJob*", "CFSNotification*", "CFSRuleEngineJob*", "CFileSystemScanJob*"}) {
            if (QMetaType::type(name) == QMetaType::UnknownType)
                QMetaType::registerNormalizedTypedef(name, QMetaType::VoidStar);
        }
        qRegisterMetaType<CBlobConverter::TConvertError>("CBlobConverter::TConvertError");
        return true;
    }();
    Q_UNUSED(registered);
}
