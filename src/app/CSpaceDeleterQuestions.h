#pragma once

#include "app/spaces/CSpaceDeleter.h"

// The boxes in which the GUI asks the user about a space folder that other
// installations still use, when a deletion of the space is prepared.
class CSpaceDeleterQuestions
{
public:
    static void install();
    static bool ask(CSpaceDeleter::EQuestion question);
};
