#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include "KL2Interfaces/IFSFilterInfoConsumer.h"
#include "KL2Interfaces/IFSFilterInfoProducer.h"
#include "core/IFileSystemFilterModule.h"
#include "threading/CSingleton.h"

class CFSFilter;

// The per-space filter registry. It holds one default filter, read from the
// default filter file when the registry is created, and one filter per space,
// a copy of the default one that knows its space. Modules keep the pointer
// they get: registering a space again gives the same object new content.
// Every filter's reports pass through the registry to its own listeners.
class CFileSystemFilter : public QObject,
                          public IFSFilterInfoConsumer,
                          public IFSFilterInfoProducer,
                          public IFileSystemFilterModule,
                          public CSingleton<CFileSystemFilter>
{
    Q_OBJECT
    friend class CSingleton<CFileSystemFilter>;

public:
    ~CFileSystemFilter() override;

    QObject* getQObject() override;

    // True when the default filter is in place and the registry listens to it.
    bool loadDefaultFilter();
    // Made with the built-in entries when missing.
    CFSFilter* getDefaultFilter();
    // The default filter, with two critical lines, for a space without one.
    CFSFilter* getSpaceFilter(quint32 spaceID);
    // Takes the filter over; an existing filter of the space takes its content.
    bool addSpaceFilter(quint32 spaceID, CFSFilter* filter);
    bool removeSpaceFilter(quint32 spaceID);

    // IFileSystemFilterModule
    bool loadSpaceFilter(quint32 spaceID, const QString& rootPath) override;
    IFSFilterInfoProducer* getFSFilterInfoProducer() override;

public slots:
    void onPathFiltered(const quint32 spaceID, const QString path, const QString name, const quint32 type) override;
    void onPathInvalid(const quint32 spaceID, const QString path, const QString name) override;

signals:
    void pathFiltered(quint32 spaceID, QString path, QString name, quint32 type);
    void pathInvalid(quint32 spaceID, QString path, QString name);

private:
    CFileSystemFilter();
    // Listens to a platform filter; other filters report nothing.
    bool listenTo(CFSFilter* filter);
    void stopListeningTo(CFSFilter* filter);

    CFSFilter* m_DefaultFilter;
    QMutex m_DefaultFilterLock;
    QHash<quint32, CFSFilter*> m_SpaceFilters;
    QMutex m_SpaceFiltersLock;
};
