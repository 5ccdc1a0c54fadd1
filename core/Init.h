// Application folders, seed databases and the start-up steps that read and
// adjust the settings.
#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

#include "core/DatabaseVerdict.h"
#include "core/Registry.h"

class wxSQLite3Database;
class wxSQLite3Exception;

class CInit
{
public:
    // --- folders, seed databases, pending updates, race archive (Init.cpp)
    // Every operation is static and keeps no state: answers are worked out
    // from the platform's folders and the file system each time, and a
    // folder is created when somebody asks for it (a failure is only logged).

    // Start-up: vendor name, working directory (the resources folder),
    // download root and the seed databases. A database missing beside its
    // previous version (<name>.old) gets that back when it is usable; a
    // damaged one is moved to <name>.old.bad and the seed takes the name,
    // with one box that says so once the seed is in place (or that it could
    // not be). False ends the start: a step failed, or such a previous
    // version could not be read now (another program holds it, a disk
    // error, a refused open): it stays where it is, and a box says so; or a
    // seed could not be copied (a full or read-only disk): one box says
    // why, and what the start moved before. It begins the account of what
    // this start moved (BeginStartAccount).
    static bool InitializeAppFolders();
    // True when the folder exists or was created; else logs "Failed to create directory.".
    static bool MakeFolderIfNotExist(const wxString& path);

    static wxString GetDefaultTransferFolder();   // Documents/Weather Files
    static wxString GetDefaultBatchFolder();      // .../Weather Files/Batches
    static wxString GetUserDBDir();               // <user data>/DB
    static wxString GetProductDBUpdatesDir();     // <user data>/DB/Updates
    static wxString GetProductDBPath();           // DB/zir.db
    static wxString GetMarineZonesDBPath();       // DB/MarineZones.db
    static wxString GetUserDBPath();              // DB/zir_user.db
    static wxString GetProductDBUpdatesPath();    // DB/Updates/zir.db
    static wxString GetMarineZonesDBUpdatesPath();// DB/Updates/MarineZones.db

    static wxString GetProductDBFileName();       // "zir.db"
    static wxString GetMarineZonesDBFileName();   // "MarineZones.db"
    static wxString GetUserDBFileName();          // "zir_user.db"
    static wxString GetProductBZ2FileName();      // "zir.db.bz2"
    static wxString GetMarineZonesBZ2FileName();  // "MarineZones.db.bz2"
    static wxString GetProductBZ2RivolName();     // "/zir.db.bz2"
    static wxString GetMarineZonesBZ2RivolName(); // "/MarineZones.db.bz2"
    static wxString GetApplicationsDir();
    // A batch title as the name of one folder: separators and control
    // characters become "_", surrounding blanks go; an empty result, "." or
    // ".." gives "Batch <id>".
    static wxString SafeFolderComponent(const wxString& title, long id);

    // Which of the replaceable databases the caller has open.
    struct OpenDatabases {
        bool catalogue = false;
        bool marineZones = false;
    };
    // Installs pending database updates (before any database is open: a
    // pending update of a database that is open installs nothing). A
    // non-empty pending file and the installed file are checked first, each
    // by the one answer (tw::CheckDatabaseFile; the update's check also
    // compares every index with its table): a damaged update is moved aside
    // to <pending>.bad with one box, recorded before the move
    // (<pending>.bad.notice) so that a start stopped before the box leaves
    // it to the next start. One that cannot be checked now (a disk error,
    // a refused open, no memory, a check that took too long), or that this
    // version cannot use, stays pending, nothing is moved, and a box says
    // so. An update whose download or installed database another program
    // holds (the installed one: holds the right to write it, kBusyTimeoutMs
    // long) stays pending and nothing is moved. An installed file that can
    // be read takes its update even when it opens only read-only (replacing
    // it needs only its folder), and so does an installed catalogue that
    // this version cannot use (it holds nothing of the user's); an
    // installed file that cannot be read now, or a marine-zones database
    // that this version cannot use, keeps its update pending with one box
    // (through tellAfterOpening). An installed database that is damaged is kept as
    // <installed>.bad, not as the previous version. What an installation that was cut short left (a
    // missing installed file beside its .old, a .part copy, journals) is
    // cleared first. The user's marine-zones selections go into the new
    // file; when the installed file is damaged (not a database, damaged,
    // its tables not as needed), the update is installed without them, the
    // damaged file is kept as <installed>.bad and a box says so. Chosen
    // buoys and zones the update no longer holds are named in one box. Each
    // installation is recorded beside the installed file (<installed>.notice:
    // the file the rename puts in place, the update it installs, its box)
    // before the installed file is touched, and the record is removed once
    // the box is shown: a start stopped after the rename leaves it for the
    // next start, which removes that update (it is not installed again over
    // the previous version) and shows the box; one stopped before it shows
    // nothing of it. When the selections cannot be read now
    // for another reason (they are read a second time first), the update
    // stays pending and a box says so. A
    // marine-zones update in whose copy the selections do not all land as
    // its tables tell row by row (an index that misses rows leaves some
    // out), or whose Buoys or MZones with their indexes do not prove sound
    // once they are in, is damaged: nothing installed changes, it is moved
    // to <pending>.bad and a box says so. An installation that fails (a disk
    // too full for the copy) changes nothing installed, keeps the update for
    // the next start and says so in a box. restoreArchive: put the race
    // archive back when no new catalogue is installed, and remove it when
    // one is (it holds an older catalogue); without it, a new catalogue
    // refreshes an existing archive. True when at least one database was
    // replaced and no step failed.
    // tellAfterOpening: where the boxes that say an update stays pending go,
    // for the caller to show once the databases opened (a start that cannot
    // open one says that in its box instead); without it they show at once.
    static bool InstallDatabaseUpdates(bool restoreArchive, OpenDatabases open,
                                       std::vector<wxString>* tellAfterOpening = nullptr);
    static bool InstallDatabaseUpdates(bool restoreArchive) { return InstallDatabaseUpdates(restoreArchive, {}); }
    // An update is installed as a copy beside the installed file
    // (<installed>.part), which gets the user's selections, is written to
    // disk and takes the installed name with one rename once the installed
    // file is kept as <installed>.old: the installed name always holds a
    // whole database. Called with "<file name>: <step>" after each step of
    // an installation, of a put-back of a previous version and of a restore
    // of the race archive; tests stop the program there as a kill would.
    // Unset in the program.
    using InstallStepHook = std::function<void(const wxString& step)>;
    static void SetInstallStepHook(InstallStepHook hook);
    // At start, before the settings are read: a change of the settings file
    // and the marine-zones database together (CUserConfig::StoreWith) that
    // a kill stopped before the settings file took its new text is
    // completed when the database holds the change, and dropped when it does
    // not: the whole change took effect or none of it, and nothing is told.
    // A file beside the settings file that names no change (a plain write
    // cut short) is dropped. A database that cannot be read now leaves the
    // file beside for the next start (logged), and so does a database that
    // cannot be looked up for another reason than its absence; a file
    // beside that cannot be read now may be a change, and no write of the
    // settings goes ahead while it stays (tw::WaitingChange::Unreadable).
    // Anything but a plain file at that name (a socket, a device file, a
    // pipe, a folder, a link), and a plain file larger than any settings
    // text, is no change: left alone (logged). A completed change whose
    // settings cannot take their place (the folder refuses the rename) is
    // told in one box; its settings wait beside the file and take their
    // place as soon as they can, in this run or at a later start. What is
    // left beside the file as a change for later is waiting for the rest
    // of the run (tw::WaitingChange): as stored, as not checked when its
    // database could not be read, or as unreadable.
    // `again`: the same start looks once more, once the databases are
    // open and the updates installed, at a change the first look left
    // waiting; a box told by the first look is not told twice. True when a
    // change waited, so that the settings read since are to be read again.
    // A change whose database part is in MarineZones.db is completed only
    // once that file proves sound (tw::CheckDatabaseFile): at the first
    // look, one that is not (damaged, or not readable now) leaves the change
    // waiting for the second look, after the start has put the database
    // right (its previous version put back, or a new one made with the
    // choices that could be read), so that the change is whole or none of it.
    // `outcome` gets what this look did with a change that waited.
    enum class SettingsChange {
        None,        // none waited, or the file beside was no change of the program's
        Completed,   // its settings took their place (or wait for their name, told)
        Dropped,     // the marine-zones database does not hold it: none of it took effect
        Waiting      // left for a later look
    };
    static bool CompleteSettingsChange(bool again = false, SettingsChange* outcome = nullptr);
    // Where the start-up's file steps (the seeds, the installation of
    // updates, the put-backs) send what they log of a failure that the user
    // is told of otherwise (in words, in a box of their own, a line of the
    // log or a box of their caller): the database's or the system's own
    // text, and a put-back that the caller tells. The program sends it to
    // the log file without a box. Unset, it is logged at error level.
    using DetailLog = std::function<void(const wxString& text)>;
    static void SetDetailLog(DetailLog log);
    // How long the start-up's statements and checks wait for a database
    // that another program holds locked before they fail: long enough to
    // ride out a short write, short enough that the start does not seem to
    // hang before it says so.
    static constexpr int kBusyTimeoutMs = 2000;
    // --- the checks of a database file (DatabaseVerdict.cpp, with the one
    // verdict they give: core/DatabaseVerdict.h)
    // Why a database the program could not read is not usable, in words for
    // the user ("it is not a database file", "the database is damaged",
    // "another program holds it locked"); the database's own message is for
    // the log (tw::UnusableReason).
    static wxString UnusableReason(const wxSQLite3Exception& e);
    // True when `path` opens read-only as a sound marine-zones database
    // whose Version is a table with a row (IsReadableMarineZones). The check
    // is bounded (kCheckSteps, kCheckMilliseconds): a file that would take
    // longer is not usable; a file another program holds locked is waited
    // for kBusyTimeoutMs and is then not usable either. When it is not
    // usable, `why` says why in words for the user ("it is not a database
    // file"), `detail` gets the database's own message when there is one
    // (for the log) and `damaged` tells whether that proves the file
    // damaged (tw::DatabaseVerdict::Damaged): only then may it be moved
    // aside or removed. tw::CheckDatabaseFile tells all of it.
    static bool IsUsableDatabase(const wxString& path, wxString* why = nullptr, wxString* detail = nullptr,
                                 bool* damaged = nullptr);
    // As IsUsableDatabase, for a catalogue the load can read (IsReadableCatalogue).
    static bool IsUsableCatalogue(const wxString& path, wxString* why = nullptr, wxString* detail = nullptr,
                                  bool* damaged = nullptr);
    // True when the open catalogue's Version and products are ordinary tables
    // (IsPlainTable), so is every other table the program reads from it that
    // it holds (CatalogueTables), it holds no trigger, products has every column the
    // load reads (CatalogueColumns) and its FileID is declared as text
    // compared by its bytes (the suggestion engine's one pass over products
    // gives the rows of its UNION only then); reads no row of products.
    // Throws wxSQLite3Exception.
    static bool IsReadableCatalogue(wxSQLite3Database& db, wxString* why = nullptr);
    // True when every table the program reads from the open marine-zones
    // database that it holds (MarineZonesTables) is an ordinary table and it
    // holds no trigger. Throws wxSQLite3Exception.
    static bool IsReadableMarineZones(wxSQLite3Database& db, wxString* why = nullptr);
    // True when the database holds no trigger and each of `tables` that it
    // holds is an ordinary table (IsPlainTable): no statement of the program
    // on them runs work of the file's own, which may never end. Throws
    // wxSQLite3Exception.
    static bool RunsNoWorkOfItsOwn(wxSQLite3Database& db, const std::vector<wxString>& tables,
                                   wxString* why = nullptr);
    // The tables the program reads from the catalogue and from MarineZones.db.
    static const std::vector<wxString>& CatalogueTables();
    static const std::vector<wxString>& MarineZonesTables();
    // True when `table` is an ordinary table that can be read row by row and
    // written without work of the file's own: not a view (whose query may
    // never end), not a virtual table, without columns computed as they are
    // read or written, without a CHECK constraint, and without an index on an
    // expression or a partial index (each computed as a row is written, at
    // whatever cost the file sets). Throws wxSQLite3Exception.
    static bool IsPlainTable(wxSQLite3Database& db, const wxString& table, wxString* why = nullptr);
    // The columns of products the catalogue load reads.
    static const std::vector<wxString>& CatalogueColumns();
    // Bounds of checking a database from outside, in SQLite steps and in
    // time: some 7 times what checking a catalogue of 300,000 items takes
    // (about 14 million steps, a third of a second), and only seconds.
    static constexpr long long kCheckSteps = 100000000LL;
    static constexpr long kCheckMilliseconds = 5000;
    // Bounds of one store of zone or buoy selections in MarineZones.db (its
    // tables hold some hundreds of rows; every row of a table of 500,000 can
    // be written within them): a store beyond them is rolled back.
    static constexpr long long kSelectionSteps = 10000000LL;
    static constexpr long kSelectionMilliseconds = 10000;
    // Puts <installed>.old back over an installed database that fails to
    // open, when that previous version is usable (IsUsableCatalogue for the
    // catalogue, else IsUsableDatabase); the installed file is kept as
    // <installed>.bad. False, with nothing moved, otherwise. The caller
    // calls it only for an installed database proven damaged
    // (tw::ProvesDamage: tw::DatabaseVerdict::Damaged). `notice`, the box that
    // tells the put-back, is recorded beside the database before anything
    // moves (<installed>.notice): the caller shows it with
    // TellRestoredNotice, and a start stopped before that leaves it for the
    // next start, which shows it once the previous version is in place.
    // `previous` gets what became of the previous version, so that the
    // caller can tell a missing or unusable one (the seed may take the
    // place: ReplaceWithSeed) from one that cannot be read or moved now.
    struct PreviousVersion {
        enum Found {
            Absent,     // there is none
            PutBack,    // it was put back
            Unusable,   // proven damaged, or this version cannot use it: it stays where it is
            NotNow,     // it could not be read now (another program holds it, a disk error): it stays
            NotMoved,   // it could not be moved into place (`error`): nothing was moved
            InTheWay    // something other than a file has its name (`why` names it): nothing was moved
        };
        Found found = Absent;
        tw::DatabaseVerdict verdict = tw::DatabaseVerdict::Usable;   // of its check (Unusable, NotNow)
        wxString why;          // in words: why it could not be used, or moved
        bool tooLong = false;  // its check ran past its bounds
        int error = 0;         // NotMoved: the system's error number
        wxString kept;         // PutBack: where the damaged file was kept (KeptName)
    };
    // True when another program holds the right to write the database at
    // `path` (it is writing to it, or about to; taking that right waits
    // kBusyTimeoutMs): then nothing may take the file's place, since the
    // journal that program keeps beside it by its name would be played
    // into whatever file has the name next. One that only reads it, or a
    // file that cannot be opened, is not held so.
    static bool HeldForWriting(const wxString& path);
    static bool RestorePreviousDatabase(const wxString& installedPath, bool catalogue,
                                        const wxString& notice = wxString(), PreviousVersion* previous = nullptr);
    // What ReplaceWithSeed did.
    struct SeedReplacement {
        enum Result {
            Placed,    // the new database is in place, the damaged one kept (KeptName)
            NotMade,   // the new copy could not be made (`error`, `why`): nothing was moved
            NotNow     // the choices in the damaged file could not be read now (`verdict`, `why`): nothing was moved
        };
        Result result = NotMade;
        int error = 0;          // NotMade: the system's error number (ENOENT: the program's own copy is missing)
        wxString why;           // NotMade, NotNow: why, in words
        wxString advice;        // NotMade: what ends it, a sentence to end a box with
        tw::DatabaseVerdict verdict = tw::DatabaseVerdict::Usable;
        bool tooLong = false;
        wxString carried;       // Placed: what became of the zones and buoys chosen, in sentences (or empty)
        wxString notice;        // Placed: the box that tells it (TellRestoredNotice)
        wxString kept;          // Placed: where the damaged file was kept, in words (KeptWords)
    };
    // Puts a new database made from the one that comes with the program
    // (the seed of a first run) in the place of an installed catalogue or
    // marine-zones database that is proven damaged (tw::ProvesDamage, met
    // twice) and has no usable previous version: the caller calls it for no
    // other file. `why` says in words why it could not be used. The seed is
    // copied beside it first (<installed>.part) and written to disk; the
    // zone and buoy choices of a marine-zones database that can still be
    // read from the damaged file (table by table, each read twice before it
    // is given up) are put into the copy, with the number of the last change
    // of the settings stored with them; then the damaged file is kept as
    // <installed>.bad and the copy takes its name in one step, so the name
    // never lacks a whole database. The box that tells it (`notice` of the
    // result, which begins with `what`) is recorded beside the database
    // before anything moves, as for RestorePreviousDatabase. A copy that
    // cannot be made (a full or read-only disk, the program's own copy
    // missing, or not sound by the check the start makes of the file it
    // replaces: it would be replaced again at every start), or choices that
    // cannot be read now for another reason than damage, move nothing.
    // Calls the install step hook after each step.
    static SeedReplacement ReplaceWithSeed(const wxString& installedPath, tw::Database kind, const wxString& what,
                                           const wxString& why);
    // The name a damaged database at `installedPath` is to be kept under:
    // <installed>.bad, else the first of <installed>.bad2, .bad3 ... that
    // nothing has, so that a file kept before is never written over.
    static wxString KeptName(const wxString& installedPath);
    // That name in words for a box, with the names that hold the files kept
    // before when there are any: "<installed>.bad2 (<installed>.bad holds
    // the one kept before)".
    static wxString KeptWords(const wxString& installedPath);
    // What took the place of a damaged database that was kept aside, as the
    // sentences that tell it say it (ReplacedWords).
    enum class TookItsPlace {
        PreviousVersion,       // its previous version (<installed>.old) was put back in its place
        PreviousVersionUsed,   // ... was put back and is used instead
        Seed,                  // a new one was made from the one that comes with the program
        SeedInItsPlace,        // a new one was made in its place from ...
        SeedUsed,              // a new one was made from ... and is used instead
        Update                 // its update was installed in its place
    };
    // Those words, for the damaged database at `installedPath`: "its
    // previous version, kept at its last update (<installed>.old), was put
    // back in its place".
    static wxString ReplacedWords(TookItsPlace way, const wxString& installedPath);
    // The sentences that tell that a damaged database (`what`, as a sentence
    // names it with its path) cannot be used (`why`), was kept as `kept`
    // (KeptWords) and what took its place (ReplacedWords), followed by
    // `carried` (what became of what was in it) when there is any.
    static wxString ReplacedSentences(const wxString& what, const wxString& why, const wxString& kept,
                                      TookItsPlace way, const wxString& installedPath,
                                      const wxString& carried = wxString());
    // What a user can do when a database file could not be written
    // (`error`, the system's error number), as a sentence to end a box with.
    static wxString WriteFailureAdvice(int error);
    // What a user is told of why a file could not be written, in words.
    static wxString WriteFailureReason(int error);

    // --- what this start moved (Init.cpp)
    // Every step of a start that moves a database file or puts another in
    // its place (an update installed, a previous version put back, a
    // database made anew from the one that comes with the program, a
    // damaged file or download kept aside) adds the sentence that tells it
    // to one account; every box that ends the start tells from it, so that
    // none says that nothing was moved when something was.
    // InitializeAppFolders begins the account of a start, and InitDB its
    // part from the installation of updates on.
    struct Moved {
        tw::Database db = tw::Database::Unknown;
        enum Kind { Missing, Update, Replaced, Aside } kind = Update;
        wxString told;
    };
    static void BeginStartAccount();
    static void BeginDatabaseAccount();
    // `untold`: no box told it yet; a start that goes on tells it once its
    // databases are open (TellUntoldMoves), one that ends tells it in the
    // box that ends it, as every step.
    static void RecordMoved(tw::Database db, Moved::Kind kind, const wxString& told, bool untold = false);
    // Tells in one box the steps of the account recorded as untold, once.
    static void TellUntoldMoves();
    // The sentences of the account that `which` takes (all without it),
    // joined by blanks; empty when there are none.
    static wxString MovedSentences(const std::function<bool(const Moved&)>& which = {});
    // Shows `notice`, the box of a put-back by RestorePreviousDatabase, and
    // removes its record.
    static void TellRestoredNotice(const wxString& installedPath, const wxString& notice);
    // Removes the record of a put-back that the caller told in a box of its own.
    static void DropRestoredNotice(const wxString& installedPath);

    // The race archive (catalogue path + ".ar").
    static wxString GetProductDBArchivePath();
    static void ArchiveProductDB(bool refresh);
    // Puts the race archive back as the catalogue: a copy beside the
    // catalogue (<catalogue>.part), written to disk, takes the catalogue's
    // name with one rename once the catalogue is kept as <catalogue>.bk; the
    // archive is removed after that. Calls the install step hook after each
    // step. False when there is no archive or a step failed (the catalogue
    // and the archive stay as they were).
    static bool RestoreProductDB();
    static void CleanupProductDBArchive();

    // Installed applications (viewers, the dialer program).
    static bool GetInstalledApplicationPath(const wxString& bundleName, wxString& path,
                                            const wxString& executableName = wxString(),
                                            wxString* resourcesDir = nullptr);
    static wxString GetZozorDialerPath(wxString& resourcesDir);

    // --- settings at start-up (InitSettings.cpp)
    // Reads General/DefaultView (empty when absent) into viewMode; always true.
    static bool InitializeAppSettings(CRegistry& settings, wxString& viewMode);
    // Parks, clears or restores the service login when the installation's
    // edition differs from the last run's, then records the current edition.
    static bool PerformEventModeSwitch(CRegistry& settings, t_evtype previous, t_evtype current);
};

// Sets a file's permission bits to 0644.
void SetNormalFilePermissions(const wxString& path);
// Creates every missing folder of path; false when one cannot be made.
bool MkDirTree(const wxString& path);
