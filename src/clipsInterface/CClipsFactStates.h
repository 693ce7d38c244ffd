#pragma once

// The records in which the fact walk hands the rules' conclusions to the
// system: plain data, valid only during the hook call (the texts point into
// the rule library's own storage). No Qt and no rule library headers here.

// One fact of the deftemplate "file" or "dir".
struct FactState
{
    const char* newPath;
    const char* newName;
    const char* path;
    const char* name;
    long long newFsIDh;
    long long newFsIDl;
    long long fsIDh;
    long long fsIDl;
    unsigned int spaceID;
    // Bits: 1 created, 2 created by a move into the space, 4 modified,
    // 8 removed, 16 renamed, 32 moved.
    unsigned int state;
    int isDir;
};

// One fact of the deftemplate "sts": something moved from one space into another.
struct SpaceToSpaceState
{
    const void* value1;
    const void* value2;
    const void* value3;
    const void* value4;
    long long integer1;
    long long integer2;
    long long integer3;
    long long integer4;
    const void* value5;
    int flag;
};

typedef void (*TFactStateCallback)(FactState* state);
typedef void (*TSpaceToSpaceCallback)(SpaceToSpaceState* state);

// The process-wide hooks of the fact walk (null clears a hook).
void SetFactStateCallback(TFactStateCallback callback);
void SetSpaceToSpaceCallback(TSpaceToSpaceCallback callback);
// Hands every "file", "dir" and "sts" fact of the module (null: of every
// module) whose index lies between first and last (-1: no bound), at most
// maximum of them (-1: no limit), to its hook, oldest first. False when the
// library's halt flag stopped the walk; a fact that does not fit the records
// raises the library's evaluation error, which halts it.
bool EnvReportFactStates(void* environment, void* module, long long firstIndex, long long lastIndex,
                         long long maximum);
