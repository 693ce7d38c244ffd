;;; The rules of the rule engine: they fold the notifications of one batch,
;;; in the order they happened, into one "file" or "dir" fact per object.
;;;
;;; The archiver carries the facts' jobs out grouped by kind: file deletions,
;;; file renames and moves, directory deletions, directory renames and moves,
;;; directory creations (parents first), file creations, file modifications.
;;; So every fact is written for the moment its job runs: deletions, renames
;;; and moves name the places as they were when the batch began, creations
;;; and modifications the places where the objects are at its end. A rename or
;;; move that cannot be written that way (its target lies in a directory made
;;; in this batch, or another directory move of the batch changes its places)
;;; becomes a deletion of the old place and a creation of the new one.
;;;
;;; Each object met in the batch is followed by a Track: where it was when the
;;; batch began (existed, opath/oname), where it is now (cpath/cname, while
;;; live) and what happened to it. Live tracks are found by their place
;;; through Loc instances named after it. Places are given as a parent folder
;;; ("/" or "/a/b/") and a name; a directory's whole path is the two joined
;;; with a trailing "/".

(defclass Track (is-a USER) (role concrete)
  (slot space (type INTEGER) (create-accessor read-write))
  (slot dir (type SYMBOL) (create-accessor read-write))
  (slot existed (type SYMBOL) (default FALSE) (create-accessor read-write))
  (slot live (type SYMBOL) (default TRUE) (create-accessor read-write))
  (slot created (type SYMBOL) (default FALSE) (create-accessor read-write))
  (slot cmoved (type SYMBOL) (default FALSE) (create-accessor read-write))
  (slot modified (type SYMBOL) (default FALSE) (create-accessor read-write))
  (slot merged (type SYMBOL) (default FALSE) (create-accessor read-write))
  (slot opath (type STRING) (default "") (create-accessor read-write))
  (slot oname (type STRING) (default "") (create-accessor read-write))
  (slot cpath (type STRING) (default "") (create-accessor read-write))
  (slot cname (type STRING) (default "") (create-accessor read-write))
  (slot fsh (type INTEGER) (default 0) (create-accessor read-write))
  (slot fsl (type INTEGER) (default 0) (create-accessor read-write))
  (slot nfsh (type INTEGER) (default 0) (create-accessor read-write))
  (slot nfsl (type INTEGER) (default 0) (create-accessor read-write)))

;;; The live track at a place, and during the conclusion the tracks that
;;; existed at a place when the batch began.
(defclass Loc (is-a USER) (role concrete)
  (slot track (create-accessor read-write)))

(deftemplate classify-batch)

(deffacts kl-start
  (classify-batch))

;;; ---- Paths ----------------------------------------------------------------

(deffunction kl-starts-with (?text ?prefix)
  (bind ?length (str-length ?prefix))
  (and (>= (str-length ?text) ?length) (eq (sub-string 1 ?length ?text) ?prefix)))

;;; "/a/b/" gives "/a/", "/a/" gives "/".
(deffunction kl-parent-folder (?folder)
  (bind ?index (- (str-length ?folder) 1))
  (while (> ?index 0)
    (if (eq (sub-string ?index ?index ?folder) "/") then
      (return (sub-string 1 ?index ?folder)))
    (bind ?index (- ?index 1)))
  "/")

;;; "/a/b/" gives "b".
(deffunction kl-folder-name (?folder)
  (bind ?parent (kl-parent-folder ?folder))
  (sub-string (+ (str-length ?parent) 1) (- (str-length ?folder) 1) ?folder))

(deffunction kl-place (?dir ?parent ?name)
  (if (eq ?dir TRUE) then (str-cat ?parent ?name "/") else (str-cat ?parent ?name)))

;;; The text with every ?from replaced by ?to.
(deffunction kl-replace (?text ?from ?to)
  (bind ?result "")
  (bind ?at (str-index ?from ?text))
  (while (neq ?at FALSE)
    (bind ?result (str-cat ?result (sub-string 1 (- ?at 1) ?text) ?to))
    (bind ?text (sub-string (+ ?at (str-length ?from)) (str-length ?text) ?text))
    (bind ?at (str-index ?from ?text)))
  (str-cat ?result ?text))

;;; The name of the instance kept for a place. A name holding "::" would name
;;; a module: ":" (and the "%" of the replacements) are written otherwise.
(deffunction kl-key (?kind ?space ?dir ?place)
  (bind ?safe (kl-replace (kl-replace ?place "%" "%p") ":" "%c"))
  (symbol-to-instance-name (sym-cat ?kind "|" ?space "|" ?dir "|" ?safe)))

;;; ---- Tracks -----------------------------------------------------------------

(deffunction kl-current-place (?track)
  (kl-place (send ?track get-dir) (send ?track get-cpath) (send ?track get-cname)))

(deffunction kl-origin-place (?track)
  (kl-place (send ?track get-dir) (send ?track get-opath) (send ?track get-oname)))

(deffunction kl-live-track (?space ?dir ?place)
  (bind ?key (kl-key L ?space ?dir ?place))
  (if (instance-existp ?key) then (send ?key get-track) else FALSE))

(deffunction kl-index (?track)
  (make-instance (kl-key L (send ?track get-space) (send ?track get-dir) (kl-current-place ?track)) of Loc
    (track (instance-name ?track))))

(deffunction kl-unindex (?track)
  (bind ?key (kl-key L (send ?track get-space) (send ?track get-dir) (kl-current-place ?track)))
  (if (instance-existp ?key) then (send ?key delete)))

;;; The folder as it was named when the batch began: the deepest directory on
;;; its way that the batch moved replaces its part of the path. FALSE when
;;; that directory was made in this batch: the folder did not exist then.
(deffunction kl-origin-folder (?space ?folder)
  (bind ?ancestor ?folder)
  (while (neq ?ancestor "/")
    (bind ?track (kl-live-track ?space TRUE ?ancestor))
    (if (neq ?track FALSE) then
      (if (eq (send ?track get-existed) FALSE) then (return FALSE))
      (return (str-cat (kl-origin-place ?track)
                       (sub-string (+ (str-length ?ancestor) 1) (str-length ?folder) ?folder))))
    (bind ?ancestor (kl-parent-folder ?ancestor)))
  ?folder)

;;; A track for an object at a place where no live track is: existed tells
;;; whether it was there before the batch (it was, unless made by this change
;;; or lying in a directory made in this batch).
(deffunction kl-new-track (?space ?dir ?parent ?name ?existed ?fsh ?fsl)
  (bind ?origin (if (eq ?existed TRUE) then (kl-origin-folder ?space ?parent) else FALSE))
  (bind ?track
    (make-instance of Track
      (space ?space) (dir ?dir) (cpath ?parent) (cname ?name)
      (existed (if (neq ?origin FALSE) then TRUE else FALSE))
      (opath (if (neq ?origin FALSE) then ?origin else ""))
      (oname (if (neq ?origin FALSE) then ?name else ""))
      (fsh ?fsh) (fsl ?fsl) (nfsh ?fsh) (nfsl ?fsl)))
  (kl-index ?track)
  ?track)

(deffunction kl-track-at (?space ?dir ?parent ?name ?fsh ?fsl)
  (bind ?track (kl-live-track ?space ?dir (kl-place ?dir ?parent ?name)))
  (if (neq ?track FALSE) then ?track else (kl-new-track ?space ?dir ?parent ?name TRUE ?fsh ?fsl)))

(deffunction kl-set-ids (?track ?fsh ?fsl)
  (if (and (eq (send ?track get-fsh) 0) (eq (send ?track get-fsl) 0)) then
    (send ?track put-fsh ?fsh)
    (send ?track put-fsl ?fsl))
  (if (or (neq ?fsh 0) (neq ?fsl 0)) then
    (send ?track put-nfsh ?fsh)
    (send ?track put-nfsl ?fsl)))

(deffunction kl-end-track (?track)
  (kl-unindex ?track)
  (send ?track put-live FALSE)
  (if (eq (send ?track get-existed) FALSE) then (send ?track delete)))

;;; The object is gone, and with a directory everything in it.
(deffunction kl-remove (?track)
  (bind ?dir (send ?track get-dir))
  (bind ?space (send ?track get-space))
  (bind ?folder (kl-current-place ?track))
  (kl-end-track ?track)
  (if (eq ?dir TRUE) then
    (foreach ?inner (find-all-instances ((?t Track))
                      (and (eq ?t:live TRUE) (eq ?t:space ?space) (kl-starts-with ?t:cpath ?folder)))
      (kl-end-track ?inner))))

;;; The object takes a new place; one that was there is overwritten, and
;;; what a directory holds moves with it.
(deffunction kl-relocate (?track ?parent ?name)
  (bind ?dir (send ?track get-dir))
  (bind ?space (send ?track get-space))
  (bind ?old (kl-current-place ?track))
  (bind ?new (kl-place ?dir ?parent ?name))
  (if (eq ?old ?new) then (return))
  (bind ?victim (kl-live-track ?space ?dir ?new))
  (if (neq ?victim FALSE) then (kl-remove ?victim))
  (kl-unindex ?track)
  (send ?track put-cpath ?parent)
  (send ?track put-cname ?name)
  (kl-index ?track)
  (if (eq ?dir TRUE) then
    (foreach ?inner (find-all-instances ((?t Track))
                      (and (eq ?t:live TRUE) (eq ?t:space ?space) (kl-starts-with ?t:cpath ?old)))
      (bind ?path (send ?inner get-cpath))
      (kl-unindex ?inner)
      (send ?inner put-cpath (str-cat ?new (sub-string (+ (str-length ?old) 1) (str-length ?path) ?path)))
      (kl-index ?inner))))

;;; ---- One change ---------------------------------------------------------------

(deffunction kl-created (?space ?dir ?parent ?name ?fsh ?fsl ?moved)
  (bind ?track (kl-live-track ?space ?dir (kl-place ?dir ?parent ?name)))
  (if (eq ?track FALSE) then
    (bind ?track (kl-new-track ?space ?dir ?parent ?name FALSE ?fsh ?fsl))
    (if (eq ?moved TRUE) then (send ?track put-cmoved TRUE) else (send ?track put-created TRUE))
    (return))
  ;; Made again where one is already: for a file that was there before, new content.
  (kl-set-ids ?track ?fsh ?fsl)
  (if (and (eq ?dir FALSE) (eq (send ?track get-existed) TRUE)) then (send ?track put-modified TRUE)))

(deffunction kl-apply (?change)
  (bind ?class (class ?change))
  (bind ?space (send ?change get-_spaceID))
  (bind ?dir (send ?change get-_dir))
  (bind ?fsh (send ?change get-_fsIDh))
  (bind ?fsl (send ?change get-_fsIDl))
  (if (eq ?dir TRUE) then
    (bind ?whole (send ?change get-_path))
    (if (eq ?whole "/") then (return))
    (bind ?parent (kl-parent-folder ?whole))
    (bind ?name (kl-folder-name ?whole))
   else
    (bind ?parent (send ?change get-_path))
    (bind ?name (send ?change get-_name)))
  (switch ?class
    (case Create then (kl-created ?space ?dir ?parent ?name ?fsh ?fsl FALSE))
    (case CreateMoved then (kl-created ?space ?dir ?parent ?name ?fsh ?fsl TRUE))
    (case Modify then
      (if (eq ?dir FALSE) then
        (bind ?track (kl-track-at ?space ?dir ?parent ?name ?fsh ?fsl))
        (send ?track put-modified TRUE)
        (kl-set-ids ?track (send ?change get-_newfsIDh) (send ?change get-_newfsIDl))))
    (case Remove then (kl-remove (kl-track-at ?space ?dir ?parent ?name ?fsh ?fsl)))
    (case Rename then
      (bind ?track (kl-track-at ?space ?dir ?parent ?name ?fsh ?fsl))
      (kl-set-ids ?track ?fsh ?fsl)
      (if (eq ?dir TRUE) then
        (bind ?target (send ?change get-_new))
        (kl-relocate ?track (kl-parent-folder ?target) (kl-folder-name ?target))
       else
        (kl-relocate ?track ?parent (send ?change get-_new))))
    (case Move then
      (bind ?track (kl-track-at ?space ?dir ?parent ?name ?fsh ?fsl))
      (kl-set-ids ?track ?fsh ?fsl)
      (if (eq ?dir TRUE) then
        (bind ?target (send ?change get-_new))
        (kl-relocate ?track (kl-parent-folder ?target) (kl-folder-name ?target))
       else
        (kl-relocate ?track (send ?change get-_new) ?name)))))

;;; ---- Conclusions ------------------------------------------------------------------

(deffunction kl-assert-file (?track ?state ?path ?name ?newPath ?newName)
  (assert (file (created (if (eq ?state 1) then TRUE else FALSE))
                (modified (if (eq ?state 4) then TRUE else FALSE))
                (removed (if (eq ?state 8) then TRUE else FALSE))
                (renamed (if (or (eq ?state 16) (eq ?state 48)) then TRUE else FALSE))
                (moved (if (or (eq ?state 32) (eq ?state 48)) then TRUE else FALSE))
                (spaceID (send ?track get-space))
                (fsIDh (send ?track get-fsh)) (fsIDl (send ?track get-fsl))
                (newFsIDh (send ?track get-nfsh)) (newFsIDl (send ?track get-nfsl))
                (path ?path) (name ?name) (newPath ?newPath) (newName ?newName))))

(deffunction kl-assert-dir (?track ?state ?path ?newPath)
  (assert (dir (created (if (eq ?state 1) then TRUE else FALSE))
               (createdMoved (if (eq ?state 2) then TRUE else FALSE))
               (removed (if (eq ?state 8) then TRUE else FALSE))
               (renamed (if (or (eq ?state 16) (eq ?state 48)) then TRUE else FALSE))
               (moved (if (or (eq ?state 32) (eq ?state 48)) then TRUE else FALSE))
               (spaceID (send ?track get-space))
               (fsIDh (send ?track get-fsh)) (fsIDl (send ?track get-fsl))
               (newFsIDh (send ?track get-nfsh)) (newFsIDl (send ?track get-nfsl))
               (path ?path) (newPath ?newPath))))

;;; Where a live object that existed before is to go when its rename or move
;;; runs: its current folder as named when the batch began (FALSE: in a
;;; directory made in this batch).
(deffunction kl-target-folder (?track)
  (kl-origin-folder (send ?track get-space) (send ?track get-cpath)))

(deffunction kl-relocated-p (?track)
  (if (or (eq (send ?track get-existed) FALSE) (eq (send ?track get-live) FALSE)) then (return FALSE))
  (bind ?target (kl-target-folder ?track))
  (or (eq ?target FALSE)
      (neq (kl-place (send ?track get-dir) ?target (send ?track get-cname)) (kl-origin-place ?track))))

;;; A directory made in this batch inside another one moved into the space
;;; comes with the scan of that one.
(deffunction kl-inside-moved-in-p (?track)
  (bind ?space (send ?track get-space))
  (bind ?ancestor (send ?track get-cpath))
  (while (neq ?ancestor "/")
    (bind ?outer (kl-live-track ?space TRUE ?ancestor))
    (if (and (neq ?outer FALSE) (eq (send ?outer get-cmoved) TRUE)) then (return TRUE))
    (bind ?ancestor (kl-parent-folder ?ancestor)))
  FALSE)

;;; A directory rename or move that another one of the batch disturbs: a
;;; directory above its old place moves too, or its new place lies in or at
;;; a place that another one leaves.
(deffunction kl-disturbed-p (?track ?target ?moves)
  (bind ?origin (kl-origin-place ?track))
  (bind ?new (kl-place TRUE ?target (send ?track get-cname)))
  (foreach ?other ?moves
    (if (neq ?other ?track) then
      (bind ?left (kl-origin-place ?other))
      (if (or (and (kl-starts-with ?origin ?left) (neq ?origin ?left))
              (kl-starts-with ?new ?left)) then
        (return TRUE))))
  FALSE)

(deffunction kl-conclude-file (?track)
  (bind ?existed (send ?track get-existed))
  (bind ?live (send ?track get-live))
  (bind ?cpath (send ?track get-cpath))
  (bind ?cname (send ?track get-cname))
  (if (eq (send ?track get-merged) TRUE) then (return))
  (if (eq ?existed FALSE) then
    (if (eq ?live TRUE) then (kl-assert-file ?track 1 "" "" ?cpath ?cname))
    (return))
  (if (eq ?live FALSE) then
    (kl-assert-file ?track 8 (send ?track get-opath) (send ?track get-oname) "" "")
    (return))
  (bind ?opath (send ?track get-opath))
  (bind ?oname (send ?track get-oname))
  (bind ?target (kl-target-folder ?track))
  (bind ?swapped (and (neq ?target FALSE)
                      (instance-existp (kl-key O (send ?track get-space) FALSE (str-cat ?target ?cname)))
                      (neq (send (kl-key O (send ?track get-space) FALSE (str-cat ?target ?cname)) get-track)
                           (instance-name ?track))))
  (if (or (eq ?target FALSE) ?swapped) then
    (kl-assert-file ?track 8 ?opath ?oname "" "")
    (kl-assert-file ?track 1 "" "" ?cpath ?cname)
    (return))
  (if (or (neq ?target ?opath) (neq ?cname ?oname)) then
    (bind ?state (if (eq ?target ?opath) then 16 else (if (eq ?cname ?oname) then 32 else 48)))
    (kl-assert-file ?track ?state ?opath ?oname ?target ?cname))
  (if (eq (send ?track get-modified) TRUE) then
    (kl-assert-file ?track 4 ?cpath ?cname ?cpath ?cname)))

(deffunction kl-conclude-dir (?track ?moves)
  (bind ?existed (send ?track get-existed))
  (bind ?live (send ?track get-live))
  (bind ?current (kl-current-place ?track))
  (if (eq ?existed FALSE) then
    (if (and (eq ?live TRUE) (not (kl-inside-moved-in-p ?track))) then
      (kl-assert-dir ?track (if (eq (send ?track get-cmoved) TRUE) then 2 else 1) "" ?current))
    (return))
  (bind ?origin (kl-origin-place ?track))
  (if (eq ?live FALSE) then
    (kl-assert-dir ?track 8 ?origin "")
    (return))
  (bind ?target (kl-target-folder ?track))
  (if (eq ?target FALSE) then
    (kl-assert-dir ?track 8 ?origin "")
    (kl-assert-dir ?track 2 "" ?current)
    (return))
  (bind ?new (kl-place TRUE ?target (send ?track get-cname)))
  (if (eq ?new ?origin) then (return))
  (if (kl-disturbed-p ?track ?target ?moves) then
    (kl-assert-dir ?track 8 ?origin "")
    (kl-assert-dir ?track 2 "" ?current)
    (return))
  (bind ?state
    (if (eq (kl-parent-folder ?origin) ?target) then 16
     else (if (eq (send ?track get-cname) (send ?track get-oname)) then 32 else 48)))
  (kl-assert-dir ?track ?state ?origin ?new))

;;; A file that existed and is gone, and a file made in its place in the same
;;; batch (an editor's save): one new version of the file.
(deffunction kl-merge-replacements (?tracks)
  (foreach ?track ?tracks
    (if (and (eq (send ?track get-dir) FALSE) (eq (send ?track get-existed) TRUE)
             (eq (send ?track get-live) FALSE)) then
      (make-instance (kl-key R (send ?track get-space) FALSE (kl-origin-place ?track)) of Loc
        (track (instance-name ?track)))))
  (foreach ?track ?tracks
    (if (and (eq (send ?track get-dir) FALSE) (eq (send ?track get-existed) FALSE)
             (eq (send ?track get-live) TRUE)) then
      (bind ?folder (kl-target-folder ?track))
      (if (neq ?folder FALSE) then
        (bind ?key (kl-key R (send ?track get-space) FALSE (str-cat ?folder (send ?track get-cname))))
        (if (instance-existp ?key) then
          (bind ?gone (send ?key get-track))
          (send ?key delete)
          (send ?gone put-merged TRUE)
          (send ?track put-existed TRUE)
          (send ?track put-merged FALSE)
          (send ?track put-opath ?folder)
          (send ?track put-oname (send ?track get-cname))
          (send ?track put-fsh (send ?gone get-fsh))
          (send ?track put-fsl (send ?gone get-fsl))
          (send ?track put-modified TRUE))))))

(deffunction kl-conclude ()
  (bind ?tracks (find-all-instances ((?t Track)) TRUE))
  (kl-merge-replacements ?tracks)
  ;; The old places of files that moved, to find two files that swap places.
  (foreach ?track ?tracks
    (if (and (eq (send ?track get-dir) FALSE) (kl-relocated-p ?track)) then
      (make-instance (kl-key O (send ?track get-space) FALSE (kl-origin-place ?track)) of Loc
        (track (instance-name ?track)))))
  (bind ?moves (create$))
  (foreach ?track ?tracks
    (if (and (eq (send ?track get-dir) TRUE) (kl-relocated-p ?track)) then
      (bind ?moves (create$ ?moves ?track))))
  (foreach ?track ?tracks
    (if (eq (send ?track get-dir) TRUE) then (kl-conclude-dir ?track ?moves) else (kl-conclude-file ?track))))

;;; ---- The batch ------------------------------------------------------------------

(deffunction kl-later-p (?a ?b)
  (> (send ?a get-_index) (send ?b get-_index)))

(deffunction kl-classify ()
  (foreach ?change (sort kl-later-p (find-all-instances ((?c Change)) TRUE))
    (kl-apply ?change))
  (kl-conclude))

(defrule classify
  ?batch <- (classify-batch)
  =>
  (retract ?batch)
  (kl-classify))
