#pragma once

#include <QMetaType>
#include <QtGlobal>

// The rights a member holds in a space, as bit flags. Only the rights type
// lives here so far; the dictionary of right texts and roles joins it later.
class CRightMap
{
public:
    // Eleven right bits (all rights 2047); a value holds any combination.
    enum ERightFlags : qint32
    {
        eFileChange = 1024
    };
};

Q_DECLARE_METATYPE(CRightMap::ERightFlags)
