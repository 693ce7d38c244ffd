#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "IniFile/CVersionNumber.h"

class CDBSpaceModelAPI;
class CSpaceEntry;

// Brings the data folder of an older installation to the program's revision:
// saves the database folder, runs the upgrade steps between the data folder's
// last revision and the program's in ascending order, records each completed
// step in the revision marker "LAST_VERSION", and puts the saved database back
// when a step fails. It also carries the start-up checks of the spaces: the
// reset after an upgrade and the check of every space's folder by its cookie.
//
// Callers create the object on their stack for one call, in the main thread,
// before the worker modules exist.
class CRevisionUpdates
{
public:
    // The result codes of executeVersionUpdate; the caller presets the code to eNoCode.
    enum TResultCode : quint32
    {
        eRestartForUpdate = 1,
        eContactSupport = 2,
        eVersionTooOld = 16,
        eDatabaseDamaged = 32,
        eNoCode = 4294967295u
    };

    // Shows the spaces whose folder stays missing to the user (the dialog "Space
    // nicht gefunden"), one after the other; the records stay the caller's.
    using TMissingSpacesDialog = std::function<void(const QList<CSpaceEntry*>&)>;

    CRevisionUpdates();
    virtual ~CRevisionUpdates();
    CRevisionUpdates(const CRevisionUpdates&) = delete;
    CRevisionUpdates& operator=(const CRevisionUpdates&) = delete;

    // True: nothing to upgrade, or the upgrade completed. False: the start must
    // stop; the code is set, or left at its preset when there is none.
    bool executeVersionUpdate(bool dataBaseRunning, quint32* resultCode);
    // Whether the last executeVersionUpdate brought the data folder up from a
    // lower revision (completed or not).
    bool hasRevisionChanged() const { return m_RevisionChanged; }

    // The oldest last revision the steps can upgrade.
    static CVersionNumber oldestUpgradableRevision() { return CVersionNumber(2, 2, 0); }

    // ---- start-up checks of the spaces -------------------------------------
    void resetSpacesUpdate();
    void checkSpacesPathAndResetTraffic(bool interactive);
    bool checkCookie(const QString& folder, const QString& globalSpaceID);

    // The dialog for missing space folders, set by the user interface. Without
    // one, missing spaces are marked as in a start without the splash screen.
    static void setMissingSpacesDialog(const TMissingSpacesDialog& dialog);

    // ---- the step chain (called by executeVersionUpdate) --------------------
    bool processUpdate(CVersionNumber lastVersion, const CVersionNumber& currentVersion, bool& dataBaseRunning);
    void deleteOldUpdater();
    bool updateTo22071(bool& dataBaseRunning);
    bool updateTo22099(bool& dataBaseRunning);
    bool updateTo23001(bool& dataBaseRunning);
    bool updateTo23108(bool& dataBaseRunning);

private:
    CDBSpaceModelAPI* getDBSpaceModelAPI();
    void releaseDBSpaceModelAPI();
    bool startDataBaseForStep(bool& dataBaseRunning);
    bool writeRevision(const CVersionNumber& version);
    bool multipleTableFilesFound();
    // The spaces as the steps of revisions before 2.3.001 need them (ID, folder,
    // global ID, the local user's rights), read with columns that every older
    // revision has.
    void readSpacesOfOldRevision(QList<CSpaceEntry*>& spaces);
    bool updateSpaceCookies(const QList<CSpaceEntry*>& spaces, bool onlyVersion10);
    void markSpaceFolderLost(const QList<CSpaceEntry*>& spaces);

    CDBSpaceModelAPI* m_DBSpaceModelAPI = nullptr;
    bool m_RevisionChanged = false;
};
