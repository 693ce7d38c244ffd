-- The local database schema kl2. The data-folder template is made from this
-- file; "ENGINE=VXXT" names the system's transactional storage engine and is
-- replaced by the engine of the server (CDBSchema) when the file is loaded.
--
-- Names and paths: utf8mb4 holds every Unicode name, also those outside the
-- Basic Multilingual Plane; utf8mb4_uca1400_nopad_as_ci keeps names that
-- differ only in letter case together (case-only renames), but keeps names
-- that differ in accents or in trailing spaces apart, as Linux does.
-- IDs are unsigned 32-bit auto-increment values, unique over each table.

CREATE DATABASE IF NOT EXISTS kl2 CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_nopad_as_ci;
USE kl2;

CREATE TABLE tbl_space (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceName TEXT NULL,
  OriginalName TEXT NULL,
  LocalName TEXT NULL,
  URL TEXT NULL,
  GlobalID VARBINARY(255) NULL,
  LocalUser INT UNSIGNED NULL,
  SpaceRoot TEXT NULL,
  SpaceOwner INT UNSIGNED NULL DEFAULT 0,
  LogPosition TEXT NULL,
  PollInterval INT UNSIGNED NULL,
  Priority INT NULL DEFAULT 0,
  SpaceKey BLOB NULL,
  SpacePassword TEXT NULL,
  SpaceVersion INT UNSIGNED NULL DEFAULT 0,
  SpaceType TEXT NULL,
  LastSuccess DATETIME NULL,
  LastFailure DATETIME NULL,
  TransferEnabled INT UNSIGNED NULL DEFAULT 1,
  DownloadContent INT UNSIGNED NULL DEFAULT 1,
  SyncStatus INT UNSIGNED NULL DEFAULT 0,
  SpaceStatus INT UNSIGNED NULL DEFAULT 0,
  SpaceError INT UNSIGNED NULL DEFAULT 0,
  Deleted INT UNSIGNED NULL DEFAULT 0,
  MarkerID TEXT NULL,
  -- Unsigned, so that 4294967295 ("keep every version") compares as the largest count.
  VersionCount INT UNSIGNED NULL DEFAULT 4294967295,
  DepotType INT UNSIGNED NULL,
  RestoreID BIGINT UNSIGNED NOT NULL DEFAULT 1,
  DepotGlobalID TEXT NULL,
  DepotUserName BLOB NULL,
  DepotPassword BLOB NULL,
  PRIMARY KEY (ID),
  KEY IndSpaceGlobalID (GlobalID),
  KEY IndSpaceDepotGlobalID (DepotGlobalID(64))
) ENGINE=VXXT;

CREATE TABLE tbl_file (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  CreatorID VARBINARY(255) NULL,
  CurrentVersionID INT UNSIGNED NULL,
  CurrentVersionInFSID INT UNSIGNED NULL,
  Name TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_nopad_as_ci NOT NULL,
  Path TEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_uca1400_nopad_as_ci NOT NULL,
  FSID BIGINT UNSIGNED NULL DEFAULT 0,
  GlobalID VARBINARY(255) NULL,
  Created DOUBLE NULL,
  TrashTime DOUBLE NULL,
  Flags INT UNSIGNED NOT NULL DEFAULT 0,
  NameConfirmed INT UNSIGNED NOT NULL DEFAULT 0,
  Permissions INT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY IndFileSpaceIDGlobalID (SpaceID, GlobalID),
  KEY IndFileSpaceIDPathNameFlags (SpaceID, Path(40), Name(20), Flags),
  KEY IndFileSpaceIDPathFlags (SpaceID, Path(40), Flags),
  KEY IndFileSpaceIDCreatedPathNameFlags (SpaceID, Created, Name(20), Path(40), Flags),
  KEY IndFilePathName (Path(40), Name(20))
) ENGINE=VXXT;

CREATE TABLE tbl_version (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  FileID INT UNSIGNED NOT NULL,
  CreatorID VARBINARY(255) NULL,
  GlobalID VARBINARY(255) NULL,
  Created DOUBLE NULL,
  TrashTime DOUBLE NULL,
  Size BIGINT NULL,
  ArchiveSize BIGINT NULL DEFAULT -1,
  VersionNo INT NULL,
  Flags INT UNSIGNED NOT NULL DEFAULT 0,
  AddedToSpace DOUBLE NULL,
  Fingerprint VARBINARY(255) NULL,
  ArchiveFingerprint VARBINARY(32) NULL,
  ArchiveTime DATETIME NULL,
  DeleterID VARBINARY(255) NULL,
  PRIMARY KEY (ID),
  UNIQUE KEY IndVersionSpaceIDGlobalID (SpaceID, GlobalID),
  KEY IndVersionSpaceIDFileIDVersionNo (SpaceID, FileID, VersionNo),
  KEY IndVersionArchiveTime (ArchiveTime)
) ENGINE=VXXT;

CREATE TABLE tbl_parentversion (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  FileID INT UNSIGNED NOT NULL,
  VersionID INT UNSIGNED NULL,
  ParentID INT UNSIGNED NULL,
  Flags INT UNSIGNED NOT NULL DEFAULT 0,
  DisplayParentID INT UNSIGNED NULL,
  ClonedVersionID INT UNSIGNED NULL,
  PRIMARY KEY (ID),
  KEY IndParentVersionVersion (SpaceID, FileID, VersionID),
  KEY IndParentVersionParent (SpaceID, FileID, ParentID)
) ENGINE=VXXT;

CREATE TABLE tbl_versionmeta (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  VersionID INT UNSIGNED NULL,
  FileID INT UNSIGNED NULL,
  Type VARBINARY(255) NULL,
  Name VARBINARY(255) NULL,
  Value TEXT NULL,
  Created DOUBLE NULL,
  CreatorID VARBINARY(255) NULL,
  GlobalID VARBINARY(255) NULL,
  PRIMARY KEY (ID),
  KEY IndVersionMetaGlobalID (GlobalID),
  KEY IndVersionMetaFile (SpaceID, FileID)
) ENGINE=VXXT;

CREATE TABLE tbl_filemeta (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  FileID INT UNSIGNED NOT NULL,
  Type VARBINARY(255) NULL,
  Name VARBINARY(255) NULL,
  Value TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndFileMetaFile (SpaceID, FileID)
) ENGINE=VXXT;

CREATE TABLE tbl_user (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL DEFAULT 0,
  UserName TEXT NULL,
  RegServerName TEXT NULL,
  RegServerUserID INT UNSIGNED NULL,
  GlobalID VARBINARY(255) NULL,
  UserType INT UNSIGNED NULL DEFAULT 0,
  UserStatus INT UNSIGNED NULL DEFAULT 0,
  FirstName TEXT NULL,
  LastName TEXT NULL,
  Email TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndUserSpaceID (SpaceID),
  KEY IndUserGlobalID (GlobalID),
  KEY IndUserName (UserName(40))
) ENGINE=VXXT;

CREATE TABLE tbl_usermeta (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  UserID INT UNSIGNED NOT NULL,
  SpaceID INT UNSIGNED NOT NULL,
  Type TEXT NULL,
  Name TEXT NULL,
  Value TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndUserMetaUser (UserID, SpaceID)
) ENGINE=VXXT;

CREATE TABLE tbl_device (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  UserID INT UNSIGNED NULL,
  RegServerDeviceID INT UNSIGNED NULL,
  GlobalID VARBINARY(255) NULL,
  DeviceName TEXT NULL,
  LastOnline DOUBLE NULL DEFAULT 0,
  DeviceStatus INT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY IndDeviceGlobalID (SpaceID, GlobalID),
  KEY IndDeviceUser (SpaceID, UserID)
) ENGINE=VXXT;

CREATE TABLE tbl_key (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  DeviceName TEXT NOT NULL,
  CreationTime DATETIME NULL,
  Data BLOB NULL,
  PRIMARY KEY (ID),
  KEY IndKeyDeviceName (DeviceName(64))
) ENGINE=VXXT;

CREATE TABLE tbl_invitation (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  ServerMessageID INT UNSIGNED NULL,
  MessageText MEDIUMTEXT NULL,
  Type INT NULL,
  SpaceName TEXT NULL,
  Created DATETIME NULL,
  GlobalID TEXT NULL,
  Inviter TEXT NULL,
  RegServerName TEXT NULL,
  PutOnHold DATETIME NULL,
  PRIMARY KEY (ID),
  KEY IndInvitationCreated (Created)
) ENGINE=VXXT;

CREATE TABLE tbl_spacemeta (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  Name TEXT NULL,
  Type TEXT NULL,
  Value TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndSpaceMetaSpace (SpaceID, Type(40), Name(40))
) ENGINE=VXXT;

CREATE TABLE tbl_eventin (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  EventStatus INT UNSIGNED NOT NULL DEFAULT 0,
  Flags INT UNSIGNED NOT NULL DEFAULT 0,
  CreatorID VARBINARY(255) NULL,
  Event LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY IndEventInSpaceStatus (SpaceID, EventStatus),
  KEY IndEventInStatus (EventStatus)
) ENGINE=VXXT;

CREATE TABLE tbl_eventout (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  EventStatus INT UNSIGNED NOT NULL DEFAULT 0,
  Event LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY IndEventOutSpaceStatus (SpaceID, EventStatus)
) ENGINE=VXXT;

CREATE TABLE tbl_transferin (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  File TEXT NOT NULL,
  Status INT UNSIGNED NOT NULL,
  PRIMARY KEY (ID),
  UNIQUE KEY IndTransferInSpaceFile (SpaceID, File(255)),
  KEY IndTransferInStatus (Status)
) ENGINE=VXXT;

CREATE TABLE tbl_transferout (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  Type INT UNSIGNED NULL,
  Status INT UNSIGNED NULL,
  Position BIGINT UNSIGNED NULL DEFAULT 0,
  Flags INT UNSIGNED NULL DEFAULT 0,
  EventCount INT UNSIGNED NULL DEFAULT 0,
  ParentGlobalID TEXT NULL,
  File TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndTransferOutSpaceStatus (SpaceID, Status)
) ENGINE=VXXT;

CREATE TABLE tbl_transferload (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  GlobalID TEXT NOT NULL,
  Priority INT UNSIGNED NULL DEFAULT 0,
  FileName TEXT NULL,
  Size BIGINT NULL,
  PRIMARY KEY (ID),
  UNIQUE KEY IndTransferLoadSpaceGlobalID (SpaceID, GlobalID(255)),
  KEY IndTransferLoadPriority (Priority, ID)
) ENGINE=VXXT;

CREATE TABLE tbl_transferdelete (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  Created DATETIME NULL DEFAULT CURRENT_TIMESTAMP,
  GlobalID VARBINARY(255) NULL,
  Status INT NULL DEFAULT 0,
  Flags INT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY IndTransferDeleteSpace (SpaceID)
) ENGINE=VXXT;

CREATE TABLE tbl_logposition (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  LogPosition VARBINARY(255) NULL,
  GlobalID VARBINARY(255) NULL,
  MsgSize BIGINT UNSIGNED NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY IndLogPositionSpaceGlobalID (SpaceID, GlobalID)
) ENGINE=VXXT;

CREATE TABLE tbl_notificationmessage (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  FileID INT UNSIGNED NULL,
  VersionID INT UNSIGNED NULL,
  Type INT UNSIGNED NULL,
  Status INT UNSIGNED NULL,
  Created DATETIME NULL,
  Subject TEXT NULL,
  MessageText MEDIUMTEXT NULL,
  Receivers TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndNotificationMessageSpace (SpaceID, FileID, VersionID),
  KEY IndNotificationMessageTypeStatus (Type, Status)
) ENGINE=VXXT;

CREATE TABLE tbl_history (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  SpaceID INT UNSIGNED NOT NULL,
  CreatorID TEXT NULL,
  Type INT UNSIGNED NULL,
  CreationTime DOUBLE NULL,
  Flags INT UNSIGNED NOT NULL DEFAULT 0,
  FileID INT UNSIGNED NULL,
  VersionID INT UNSIGNED NULL,
  -- The parts of the unique key, in which a NULL is a value of its own, so
  -- that a second identical entry is rejected where columns are NULL too. File
  -- and version keep what the entry was made with: detaching the entries of a
  -- deleted file or version (FileID, VersionID set NULL) never makes two collide.
  HistoryKeyType BIGINT AS (IFNULL(Type, -1)) PERSISTENT INVISIBLE,
  HistoryKeyTime DOUBLE AS (IFNULL(CreationTime, -1)) PERSISTENT INVISIBLE,
  HistoryKeyCreator VARCHAR(65) AS (IF(CreatorID IS NULL, '', CONCAT('=', LEFT(CreatorID, 64)))) PERSISTENT INVISIBLE,
  HistoryKeyFile BIGINT NOT NULL DEFAULT (IFNULL(FileID, -1)) INVISIBLE,
  HistoryKeyVersion BIGINT NOT NULL DEFAULT (IFNULL(VersionID, -1)) INVISIBLE,
  PRIMARY KEY (ID),
  UNIQUE KEY IndHistoryUnique (SpaceID, HistoryKeyType, HistoryKeyTime, HistoryKeyCreator, HistoryKeyFile, HistoryKeyVersion),
  KEY IndHistoryCreationTimeID (CreationTime, ID),
  KEY IndHistoryFile (SpaceID, FileID, VersionID)
) ENGINE=VXXT;

CREATE TABLE tbl_historymeta (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  HistoryID INT UNSIGNED NOT NULL,
  SpaceID INT UNSIGNED NULL,
  Name TEXT NULL,
  Value TEXT NULL,
  PRIMARY KEY (ID),
  KEY IndHistoryMetaHistoryID (HistoryID)
) ENGINE=VXXT;

CREATE TABLE tbl_apiconfig (
  ID INT UNSIGNED NOT NULL AUTO_INCREMENT,
  ConfigFile TEXT NULL,
  PRIMARY KEY (ID)
) ENGINE=VXXT;
