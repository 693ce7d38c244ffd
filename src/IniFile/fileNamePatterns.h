#pragma once

#include <QString>

// Checks of names for files, folders, spaces and depots, and of paths inside
// a space, against the characters, endings and device names that some file
// systems refuse. Callable from any thread.

// The whole text is an acceptable name.
bool isValidFileName(const QString& text);
// The text ends with white space or a dot, or holds a character no path may
// hold (the slash is allowed).
bool containsInvalidPathCharacters(const QString& text);
// The text is a reserved device name, ends with white space or a dot, or
// holds a character no name may hold.
bool isInvalidFileName(const QString& text);
// The text is a reserved device name, alone or followed by a dot and anything.
bool isReservedDeviceName(const QString& text);
