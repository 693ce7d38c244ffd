#pragma once

#include <QMetaType>
#include <QtGlobal>

// Converts files and byte arrays to encrypted, compressed, chunked blobs and back.
class CBlobConverter
{
public:
    // The outcome of the last conversion; travels by value with the delayed
    // and skipped file-event signals.
    enum TConvertError : qint32
    {
        eNone = 0,
        eSourceMissing = 1,
        eTargetNotRemoved = 2,
        eTargetExists = 3,
        eCopyFailed = 4,
        eCompressionFailed = 5,
        eDecompressionFailed = 6,
        eEncryptionFailed = 7,
        eDecryptionFailed = 8
    };
};

Q_DECLARE_METATYPE(CBlobConverter::TConvertError)
