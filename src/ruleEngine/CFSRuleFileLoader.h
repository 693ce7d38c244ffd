#pragma once

#include <QString>

class CClipsEnvironment;

// Loads the rules into an environment: from the two text files beside the
// program, writing the encoded image of them the first time, or, without
// the text files, from the encoded image (through a temporary binary image).
class CFSRuleFileLoader
{
public:
    struct TRuleFiles
    {
        QString enginePath;
        QString constructsFile;
        QString rulesFile;
        // The library's binary image, Base64-encoded, compressed with qCompress.
        QString encodedImage;
        // The binary image, present only while the rules are saved or loaded.
        QString binaryImage;
    };

    CFSRuleFileLoader() = delete;

    // The files of the program folder and the data folder.
    static TRuleFiles programFiles();
    // True when the rules are in the environment.
    static bool load(CClipsEnvironment& environment, const TRuleFiles& files);

private:
    static bool loadTextFiles(CClipsEnvironment& environment, const TRuleFiles& files);
    static bool loadEncodedImage(CClipsEnvironment& environment, const TRuleFiles& files);
};
