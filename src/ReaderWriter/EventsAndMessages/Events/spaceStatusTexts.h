#pragma once

#include <QStringList>

// The texts of a space's states as the server reports them, in pairs (a state,
// then its end), twelve pairs in the server's order. They are the built-in texts
// whatever language the user interface runs in.
const QStringList& spaceStatusTexts();
