#pragma once

// The statements of the compound operations of CDBAPI, one entry each:
// X(name) gives the accessor getPrepared<name>, its member and its place in
// the statement listing. A statement added here needs its accessor defined
// beside its operations, in the file the comment names.

#define KL_DBAPI_COMPOUND_STATEMENTS(X) \
    /* notification messages (CDBAPINotifications.cpp) */ \
    X(GetNotificationMessageByIDQuery) \
    /* history messages (CDBAPIHistoryQueries.cpp) */ \
    X(FsErrorMsgExistsInHistoryQuery) \
    X(SelectHistoryNewEntrys) \
    /* space attributes and listings (CDBAPISpaceAttributes.cpp) */ \
    X(UpdateUserInTblSpaceQuery) \
    X(UpdateOwnerInTblSpaceQuery) \
    X(SpaceIDsEntryQuery) \
    X(SpacesEntryQuery) \
    /* file row lookups (CDBAPIFileLookups.cpp) */ \
    X(FileEntryQuery) \
    X(GetTimeStampsForDirQuery) \
    X(GetTimeStampsForFileQuery) \
    X(WasteBasketEntries) \
    /* version numbers (CDBAPIVersionNumbers.cpp) */ \
    X(LastSynchronizedVersionByGlobalFileIDForUpdateQuery) \
    X(LastVersionByFileIDForUpdateQuery) \
    /* conflicts and version lists (CDBAPIConflicts.cpp) */ \
    X(VersionEntryQuery) \
    X(ParentVersionsQuery) \
    X(ClonedVersionsQuery) \
    /* archive state (CDBAPIArchiveState.cpp) */ \
    X(GetDownloadEntriesRemaining) \
    /* version meta rows (CDBAPIVersionMeta.cpp) */ \
    X(InsertVersionMetaEntryQuery) \
    X(VersionMetaEntryQuery) \
    /* members and devices (CDBAPIMemberDevices.cpp) */ \
    X(ActiveAdminsForSpaceLeaveEntryQuery) \
    X(ActiveAdminsEntryQuery) \
    X(UserEntryByLocalID) \
    X(UserEntryQuery) \
    X(DeleteAllUserMetaEntriesByUserIDSpaceIDQuery) \
    /* member lookup and meta (CDBAPIMemberLookup.cpp) */ \
    X(UserExistsForUpdateQuery) \
    X(GetUserMetaEntriesBySpaceIDQuery) \
    /* upload queue (CDBAPIQueueRows.cpp) */ \
    X(GetAllUploads)

// Statements whose accessor takes an argument that becomes part of the text:
// a member each, but no entry of the listing.
#define KL_DBAPI_COMPOUND_ARGUMENT_STATEMENTS(X) \
    /* history messages (CDBAPIHistoryQueries.cpp) */ \
    X(HistoryMessages)
