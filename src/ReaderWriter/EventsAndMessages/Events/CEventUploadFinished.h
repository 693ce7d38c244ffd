#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"

// An upload reached the depot (a version's blob, or a message file with the
// versions it announces); for the history only.
class CEventUploadFinished : public CEventDownloadFinished
{
public:
    static constexpr quint8 kClassType = 60;
    static constexpr int kVersion = 1000;

    explicit CEventUploadFinished(QObject* parent = nullptr);

    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventUploadFinished* clone() const override;

protected:
    CEventUploadFinished(const CEventUploadFinished& other);
};
