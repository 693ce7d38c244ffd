#pragma once

#include <QString>

#include "fsapi/FileSystemExceptions.h"

// Throws a file-system exception of the given class at the calling place: the
// origin is the operation's name, the message its Latin-1 form, both codes -1,
// details a fixed text or nullptr, and cause an exception the new one takes
// over (or nullptr).
#define KL_FS_THROW(ClassName, origin, message, details, cause)                                              \
    throw new ClassName(origin, __FILE__, __LINE__, QString(message).toLatin1().constData(), CCallStack(), cause, \
                        -1, -1, details)
