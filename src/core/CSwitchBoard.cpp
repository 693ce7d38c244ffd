#include "core/CSwitchBoard.h"

CSwitchBoard::CSwitchBoard()
    : QObject(nullptr)
{
}
