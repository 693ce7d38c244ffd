#pragma once

#include <QtGlobal>

// Every class with a binary form, by its class code: the code it writes in its
// object frame, the format version it writes, and whether the class-code factory
// creates it when a stream names it (local-only classes write their code but are
// never read back). Codes that stand in no row are unassigned.
//
// X(code, class, format version, created when read)
#define KL_CLASS_CODES(X)                                                                                              \
    X(1, CEventFileCreated, 1000, true)                                                                                \
    X(2, CEventFileDeleted, 1000, true)                                                                                \
    X(3, CEventFileModified, 1000, true)                                                                               \
    X(4, CEventFileRenamed, 1000, true)                                                                                \
    X(5, CEventFileUndeleted, 1000, true)                                                                              \
    X(6, CEventFileMoved, 1000, true)                                                                                  \
    X(7, CEventFileMovedAndRenamed, 1000, true)                                                                        \
    X(8, CEventFolderCreated, 1000, true)                                                                              \
    X(9, CEventFolderDeleted, 1000, true)                                                                              \
    X(10, CEventFolderRenamed, 1000, true)                                                                             \
    X(11, CEventFolderMoved, 1000, true)                                                                               \
    X(12, CEventFolderMovedAndRenamed, 1000, true)                                                                     \
    X(13, CEventUserJoined, 1001, true)                                                                                \
    X(14, CEventUserInvite, 1000, true)                                                                                \
    X(15, CEventUserLeaves, 1001, true)                                                                                \
    X(16, CEventUserMarker, 1000, true)                                                                                \
    X(17, CEventUserKicked, 1000, true)                                                                                \
    X(18, CEventUserRightsChanged, 1000, true)                                                                         \
    X(19, CEventUserDataChangedOptData, 1000, true)                                                                    \
    X(20, CEventVersionCreated, 1000, true)                                                                            \
    X(21, CEventVersionDeleted, 1000, true)                                                                            \
    X(22, CEventFileDeletedFinally, 1000, true)                                                                        \
    X(23, CEventFirstFileCreated, 1000, true)                                                                          \
    X(24, CEventVersionNewMeta, 1000, true)                                                                            \
    X(25, CEventVersionCreatedResolvingConflict, 1001, true)                                                           \
    X(26, CEventVersionConflictIgnored, 1001, true)                                                                    \
    X(27, CEventSpaceErrorSpace, 1001, true)                                                                           \
    X(28, CEventFileInfo, 4, true)                                                                                     \
    X(30, CClientMessageFileCreated, 1000, true)                                                                       \
    X(31, CClientMessageFileDeleted, 1000, true)                                                                       \
    X(32, CClientMessageFileModified, 1000, true)                                                                      \
    X(33, CClientMessageFileRenamed, 1000, true)                                                                       \
    X(34, CClientMessageFileUndeleted, 1000, true)                                                                     \
    X(35, CClientMessageFileMoved, 1000, true)                                                                         \
    X(36, CClientMessageFileMovedAndRenamed, 1000, true)                                                               \
    X(37, CClientMessageFileDeletedFinally, 1000, true)                                                                \
    X(38, CClientMessageFolderCreated, 1000, true)                                                                     \
    X(39, CClientMessageFolderDeleted, 1000, true)                                                                     \
    X(40, CClientMessageFolderRenamed, 1000, true)                                                                     \
    X(41, CClientMessageFolderMoved, 1000, true)                                                                       \
    X(42, CClientMessageFolderMovedAndRenamed, 1000, true)                                                             \
    X(43, CClientMessageUserJoined, 1000, true)                                                                        \
    X(44, CClientMessageUserInvite, 1000, true)                                                                        \
    X(45, CClientMessageUserLeaves, 1000, true)                                                                        \
    X(46, CClientMessageUserMarker, 1000, true)                                                                        \
    X(47, CClientMessageUserKicked, 1000, true)                                                                        \
    X(48, CClientMessageUserDataChangedRights, 1000, true)                                                             \
    X(49, CClientMessageUserOptDataChanged, 1000, true)                                                                \
    X(50, CClientMessageVersionCreated, 1000, true)                                                                    \
    X(51, CClientMessageVersionDeleted, 1000, true)                                                                    \
    X(53, CClientMessageFirstFileCreated, 1000, true)                                                                  \
    X(54, CClientMessageVersionMetaCreated, 1000, true)                                                                \
    X(55, CClientMessageResolvingConflict, 1000, true)                                                                 \
    X(56, CClientMessageVersionConflictIgnored, 1000, true)                                                            \
    X(59, CEventDownloadFinished, 1000, true)                                                                          \
    X(60, CEventUploadFinished, 1000, true)                                                                            \
    X(61, CEventSpaceDeleteSpace, 1000, false)                                                                         \
    X(62, CEventVersionMakeCurrent, 1001, true)                                                                        \
    X(63, CClientMessageMakeVersionCurrent, 1000, true)                                                                \
    X(64, CEventUserMetaData, 1000, true)                                                                              \
    X(65, CClientMessageUserMetaData, 1000, true)                                                                      \
    X(66, CEventUserMetaDataBulk, 1000, true)                                                                          \
    X(67, CClientMessageUserMetaDataBulk, 1000, true)                                                                  \
    X(68, CEventBlobError, 1001, false)                                                                                \
    X(69, CEventFileRecoveredFromTrash, 1000, true)                                                                    \
    X(70, CClientMessageFileRecoveredFromTrash, 1000, true)                                                            \
    X(71, CEventSkippedError, 1000, false)                                                                             \
    X(72, CEventSpaceUpdateVersion, 1000, true)                                                                        \
    X(73, CClientMessageSpaceUpdateVersion, 1000, true)                                                                \
    X(74, CEventSpaceRenamed, 1000, true)                                                                              \
    X(75, CClientMessageSpaceRename, 1000, true)                                                                       \
    X(76, CEventFileDeletedLocally, 1000, true)

// The row of a class: its code and version, for the class's getClassType and getVersion.
template <class TClass>
struct TClassCode;

#define KL_DECLARE_CLASS_CODE(Code, ClassName, Version, CreatedWhenRead)                                               \
    class ClassName;                                                                                                   \
    template <>                                                                                                        \
    struct TClassCode<ClassName>                                                                                       \
    {                                                                                                                  \
        static constexpr quint8 kCode = Code;                                                                          \
        static constexpr int kVersion = Version;                                                                       \
        static constexpr bool kCreatedWhenRead = CreatedWhenRead;                                                      \
    };
KL_CLASS_CODES(KL_DECLARE_CLASS_CODE)
#undef KL_DECLARE_CLASS_CODE
