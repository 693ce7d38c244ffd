#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "CStandInSpaceQuery.h"

class CStandInFactory;
class CWatchDog;

// One fresh module supervisor per test with a factory of stand-in modules,
// in a process whose home and preferences are temporary.
class CWatchDogFixture
{
public:
    // Before the preferences are first used: a temporary home for the process.
    static void prepareProcess();
    // Writes a preference ("general/startGUI") as another process would, then re-reads it.
    static void setPreference(const QString& key, const QVariant& value);
    // prepareProcess, with the preferences saying the GUI does not start.
    static void prepareProcessWithoutGui();
    // A space record as the space model lists it: root "/spaces/<id>/", global id "G<id>".
    static CStandInSpaceQuery::TSpace spaceRecord(quint32 spaceID);

    // Drops the supervisor and stand-ins of the previous test; the new
    // factory has the given modules missing (names of CStandInFactory).
    CWatchDog* create(const QStringList& missing = QStringList());
    // create, with short pauses between the passes of the shut-down's and the
    // archive-access stop's waits.
    CWatchDog* createWithShortPauses(const QStringList& missing = QStringList());
    void destroy();
    CStandInFactory* factory() const { return m_Factory; }

private:
    CStandInFactory* m_Factory = nullptr;
};
