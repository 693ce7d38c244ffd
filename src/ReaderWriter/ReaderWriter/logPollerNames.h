#pragma once

// How the log poller writes flags into its log lines.
namespace logPollerNames {

inline const char* boolText(bool value)
{
    return value ? "true" : "false";
}

}
