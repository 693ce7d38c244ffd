#pragma once

// The event and record classes the file-tree object takes and builds, named
// only, so that its users need not see the event model whole.
class AEvent;
class CDBVersionEntry;
class CEventFileDeleted;
class CEventFileDeletedFinally;
class CEventFileInfo;
class CEventFileMoved;
class CEventFileMovedAndRenamed;
class CEventFileRecoveredFromTrash;
class CEventFileRenamed;
class CEventFileUndeleted;
class CEventFirstFileCreated;
class CEventFolderCreated;
class CEventFolderDeleted;
class CEventFolderMoved;
class CEventFolderMovedAndRenamed;
class CEventFolderRenamed;
class CEventVersionCreated;
class CEventVersionCreatedResolvingConflict;
class CEventVersionDeleted;
class CEventVersionMakeCurrent;
class CEventsFile;
