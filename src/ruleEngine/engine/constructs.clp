;;; The constructs of the rule engine: the classes of the notifications as the
;;; engine writes them into its environment, and the templates of the
;;; conclusions it reads back. The engine reads a conclusion's slots by
;;; position, so the slots of "file", "dir" and "sts" keep this order.

;;; ---- Notifications ------------------------------------------------------
;;; One instance per change; _index gives the order in which they happened.
;;; A file names its parent folder (_path) and its name (_name); a directory
;;; names its whole space-relative path with a trailing "/" and no name.

(defclass Change (is-a USER) (role abstract)
  (slot _spaceID (type INTEGER) (create-accessor read-write))
  (slot _dir (type SYMBOL) (allowed-symbols TRUE FALSE) (create-accessor read-write))
  (slot _index (type INTEGER) (create-accessor read-write))
  (slot _fsIDh (type INTEGER) (default 0) (create-accessor read-write))
  (slot _fsIDl (type INTEGER) (default 0) (create-accessor read-write))
  (slot _path (type STRING) (default "") (create-accessor read-write))
  (slot _name (type STRING) (default "") (create-accessor read-write)))

(defclass Create (is-a Change) (role concrete))

(defclass CreateMoved (is-a Change) (role concrete))

(defclass Remove (is-a Change) (role concrete))

(defclass Modify (is-a Change) (role concrete)
  (slot _newfsIDh (type INTEGER) (default 0) (create-accessor read-write))
  (slot _newfsIDl (type INTEGER) (default 0) (create-accessor read-write)))

;;; _new: the new name of a file, the new whole path of a directory.
(defclass Rename (is-a Change) (role concrete)
  (slot _new (type STRING) (default "") (create-accessor read-write)))

;;; _new: the new parent folder of a file, the new whole path of a directory.
(defclass Move (is-a Change) (role concrete)
  (slot _new (type STRING) (default "") (create-accessor read-write)))

;;; ---- Conclusions --------------------------------------------------------
;;; One fact states the combined change of one object in the batch. Flags:
;;; created, created by a move into the space, modified, removed, renamed,
;;; moved. Ids come as high and low 32 bits.

(deftemplate file
  (slot created (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot createdMoved (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot modified (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot removed (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot renamed (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot moved (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot spaceID (type INTEGER) (default 0))
  (slot newFsIDh (type INTEGER) (default 0))
  (slot newFsIDl (type INTEGER) (default 0))
  (slot fsIDh (type INTEGER) (default 0))
  (slot fsIDl (type INTEGER) (default 0))
  (slot newPath (type STRING) (default ""))
  (slot newName (type STRING) (default ""))
  (slot path (type STRING) (default ""))
  (slot name (type STRING) (default "")))

;;; path and newPath: the directory's whole path before and after the change.
(deftemplate dir
  (slot created (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot createdMoved (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot modified (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot removed (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot renamed (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot moved (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot spaceID (type INTEGER) (default 0))
  (slot newFsIDh (type INTEGER) (default 0))
  (slot newFsIDl (type INTEGER) (default 0))
  (slot fsIDh (type INTEGER) (default 0))
  (slot fsIDl (type INTEGER) (default 0))
  (slot newPath (type STRING) (default ""))
  (slot path (type STRING) (default "")))

;;; Something moved from one space into another (read and logged only).
(deftemplate sts
  (slot fromPath (default ""))
  (slot fromName (default ""))
  (slot toPath (default ""))
  (slot toName (default ""))
  (slot kind (default ""))
  (slot isDir (type SYMBOL) (allowed-symbols TRUE FALSE) (default FALSE))
  (slot fromSpaceID (type INTEGER) (default 0))
  (slot toSpaceID (type INTEGER) (default 0))
  (slot fsIDh (type INTEGER) (default 0))
  (slot fsIDl (type INTEGER) (default 0)))
