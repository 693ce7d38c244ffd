#pragma once

#include "RegServerCom/CRegServerOperation.h"

// The media-update request of this device, client version, distributor and
// language. Without a transport it is only logged.
class CPollForMedia : public CRegServerOperation
{
    Q_OBJECT

public:
    explicit CPollForMedia(QObject* parent = nullptr);
    ~CPollForMedia() override;

    void update();
};
