#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"

// One version of a file was deleted: fileId names the version, parentId its file.
class CEventVersionDeleted : public CEventFileDeleted
{
public:
    static constexpr quint8 kClassType = 21;
    static constexpr int kVersion = 1000;

    explicit CEventVersionDeleted(QObject* parent = nullptr);

    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventVersionDeleted* clone() const override;

protected:
    CEventVersionDeleted(const CEventVersionDeleted& other);
};
