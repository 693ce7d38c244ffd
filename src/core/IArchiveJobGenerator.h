#pragma once

class IArchiveJobProducer;

// The user interface's source of archive jobs, joined to the archiver.
class IArchiveJobGenerator
{
public:
    virtual ~IArchiveJobGenerator() = default;

    virtual IArchiveJobProducer* getArchiveJobProducer() = 0;
};
