// Opening the three databases at start-up, the batch folders, the race
// edition's catalogue, the catalogue load and the lookups by file id.
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/wxsqlite3.h>

// After the wrapper, whose names some of SQLite's macros would replace.
#include <sqlite3.h>

#include "core/DatabaseFailure.h"
#include "core/DatabaseVerdict.h"
#include "core/Init.h"
#include "core/QueryBudget.h"
#include "core/Registry.h"
#include "core/StringHelpers.h"
#include "app/tidewrightapp.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"

namespace {

void Notice(const wxString& message)
{
    tw::MessageBox(message, wxS("Notice"), wxOK | wxICON_ERROR);
}

// The database's own text of a failure that a box of ours tells: for the
// log file only.
void LogForBox(const wxString& text)
{
    const tw::LogWithoutBox boxFollows;
    wxLogError("%s", text);
}

// What the user is told when another program holds one of the databases at
// the start (after the statement's wait for it, CInit::kBusyTimeoutMs): the
// program cannot run without it and ends; nothing was moved.
wxString HeldAtStart(tw::Database db, const wxString& path)
{
    wxString name;
    switch (db) {
    case tw::Database::BatchStore: name = wxS("The batch store"); break;
    case tw::Database::Catalogue: name = wxS("The product database"); break;
    default: name = wxS("The marine-zones database"); break;
    }
    return name + wxS(" (") + path +
           wxS(") is in use by another program, so the program cannot start and will end now. Please close the "
               "other program, or wait until it is done, and start again.");
}

// How the box that ends a start goes on after what was wrong with the
// database `failed`: what this start moved of it (`own`, the account's
// sentences, or empty), and otherwise whether it moved anything else: the
// database was then left as it is, and nothing at all was moved otherwise
// (`nothing`: "; nothing was moved." or "; nothing was moved or changed.").
wxString WhatBecameOfIt(const wxString& own, bool othersMoved, const wxString& nothing)
{
    if (!own.empty())
        return ". " + own;
    return othersMoved ? wxString("; it was left as it is.") : nothing;
}

// What the user can do about a damaged batch store, which the program
// keeps as it is: nothing else holds the batches, so nothing takes its
// place unasked. Without a file at its name (and no previous version
// beside it) the start makes a new one from the one that comes with the
// program.
wxString DamagedBatchStoreAdvice()
{
    return wxS("To start with a new batch store, as at the first start, move that file out of the database folder (") +
           CInit::GetUserDBDir() +
           wxS("), then start the program again; the batches kept in it are then no longer listed. Or put back a "
               "copy of it from a backup.");
}

// What the user is told when database `name` (its file at `path`) cannot
// be opened at the start: the program cannot run without it and ends. A
// failure that does not prove the file damaged (`verdict`, the reason in
// words `why`; `tooLong`: stopped at its bounds) moved nothing, and the box
// says what the user can do; so does the box of a damaged batch store
// (`db`), which is kept as it is. `own`: what this start moved of that
// database before (the account's sentences), `othersMoved`: whether it
// moved any other; the caller tells those after this.
wxString CannotOpenAtStart(tw::Database db, const wxString& name, const wxString& path, tw::DatabaseVerdict verdict,
                           const wxString& why, bool tooLong, const wxString& own, bool othersMoved)
{
    const wxString ends = "Cannot open " + name + " (" + path + "), program will terminate.";
    const wxString untouched = WhatBecameOfIt(own, othersMoved, "; nothing was moved or changed.");
    switch (verdict) {
    case tw::DatabaseVerdict::Unreadable:
        return ends + " It could not be read now (" + why + ")" + untouched + " " + tw::AdviceFor(verdict, tooLong);
    case tw::DatabaseVerdict::Unsupported:
        return ends + " This version of the program cannot use it" + untouched + " " +
               tw::AdviceFor(verdict, tooLong);
    case tw::DatabaseVerdict::Damaged:
        if (db == tw::Database::BatchStore)
            return ends + " It could not be used (" + why + ")" +
                   WhatBecameOfIt(own, othersMoved, "; it was kept as it is.") + " " + DamagedBatchStoreAdvice();
        return ends + " It could not be used (" + why + ")" + WhatBecameOfIt(own, othersMoved, "; nothing was moved.");
    default:
        return own.empty() ? ends : ends + " " + own;
    }
}

// What the user is told when a damaged database (`what`, as a sentence
// names it, at `path`; why it could not be used: `refused`) was kept aside
// for its previous version (`seeded`: for a new one made from the one that
// comes with the program), and that one could not be opened either
// (`verdict`, its reason in words `why`): the program ends.
wxString PutBackButCannotOpen(const wxString& name, const wxString& path, const wxString& refused,
                              const wxString& kept, tw::DatabaseVerdict verdict, const wxString& why, bool tooLong,
                              bool seeded = false)
{
    wxString told = "Cannot open " + name + " (" + path + "), program will terminate. It could not be used (" +
                    refused + "), so it was kept as " + kept + " and " +
                    CInit::ReplacedWords(seeded ? CInit::TookItsPlace::Seed : CInit::TookItsPlace::PreviousVersion,
                                         path) +
                    "; that could not be opened either (" + why + ").";
    const wxString advice = tw::AdviceFor(verdict, tooLong);
    if (!advice.empty())
        told += " " + advice;
    return told;
}

// What the user is told when a damaged database (`what`, as a sentence
// names it, at `path`) was kept aside (as `kept`, CInit::KeptWords) for its
// previous version: why it could not be used, where it went, and what is
// used now. `used`: the program goes on with that previous version (else
// the start ends for another reason, and the next start uses it).
wxString PutBackAtStart(const wxString& what, const wxString& path, const wxString& why, const wxString& kept,
                        bool used = true)
{
    return CInit::ReplacedSentences(
        what + " (" + path + ")", why, kept,
        used ? CInit::TookItsPlace::PreviousVersionUsed : CInit::TookItsPlace::PreviousVersion, path);
}

// The same for a damaged database that a new one made from the one that
// comes with the program took the place of (`carried`: what became of what
// was in it), for a box that ends the start.
wxString SeededAtStart(const wxString& what, const wxString& path, const wxString& why, const wxString& kept,
                       const wxString& carried)
{
    return CInit::ReplacedSentences(what + " (" + path + ")", why, kept, CInit::TookItsPlace::SeedInItsPlace, path,
                                    carried);
}

// What became at this start of a database proven damaged: its previous
// version put back, or a new one made from the one that comes with the
// program, with the box that tells it once the program runs on it; or,
// when neither could be done, the beginning of the box that ends the start
// (what was wrong and what stood in the way; `advice` ends it).
struct Replacement {
    enum Way { None, PutBack, Seed } way = None;
    wxString why;      // why the damaged file could not be used, in words
    wxString kept;     // where it was kept, in words (CInit::KeptWords)
    wxString notice;   // its box, once the program runs on what took its place
    wxString cannot;   // not replaced: "Cannot open ... It could not be used (...), and ..."
    wxString nothing;  // and how that box goes on when nothing was moved ("; nothing was moved.")
    wxString advice;
};

// Opens a database read-write (never creating it) and, when asked, reads its
// Version row (within the bounds of a check, so that no file holds the start).
// Throws wxSQLite3Exception.
std::unique_ptr<wxSQLite3Database> OpenDatabase(const wxString& path, int* version)
{
    auto db = std::make_unique<wxSQLite3Database>();
    db->Open(path, wxString(), WXSQLITE_OPEN_READWRITE);
    db->SetBusyTimeout(CInit::kBusyTimeoutMs);
    if (version) {
        wxString why;
        if (!CInit::IsPlainTable(*db, wxS("Version"), &why))
            throw tw::NotAsNeeded(why);
        if (db->ExecuteScalar("SELECT count(*) FROM pragma_table_info('Version') WHERE name = 'Version' COLLATE "
                              "NOCASE") == 0)
            throw tw::NotAsNeeded(wxS("Version has no column Version"));
        tw::QueryBudget budget(*db, CInit::kCheckSteps, CInit::kCheckMilliseconds);
        wxSQLite3ResultSet rs = db->ExecuteQuery("SELECT Version FROM Version");
        *version = rs.NextRow() ? rs.GetInt(0, 0) : 0;
        rs.Finalize();
    }
    return db;
}

// A catalogue (or marine-zones database) the program cannot read safely is
// refused as a database that fails to open: with the reason as the
// exception's message and in `why`. The marine-zones database, read and
// written as the program runs, is checked whole as well (tw::RequireSound),
// as its update is before it is installed; of the catalogue, every page of
// what the program reads (tw::RequireCataloguePages), so that damage
// anywhere in it is met here, where it can be replaced.
void RequireReadable(wxSQLite3Database& db, bool catalogue, wxString& why)
{
    if (!(catalogue ? CInit::IsReadableCatalogue(db, &why) : CInit::IsReadableMarineZones(db, &why)))
        throw tw::NotAsNeeded(why);
    if (!catalogue) {
        tw::RequireSound(db, tw::Database::MarineZones);
        return;
    }
    tw::QueryBudget budget(db, CInit::kCheckSteps, CInit::kCheckMilliseconds);
    tw::RequireCataloguePages(db);
}

// A database proven damaged (`why`, in words) gives way to its previous
// version when that is usable, else to a new one made from the one that
// comes with the program (the zones and buoys chosen that can still be
// read are kept in it); true when one took its place. When neither can,
// nothing is moved, and `r` gets the box that ends the start: another
// program is writing to the database, the previous version could not be
// read now or moved, or the new one could not be made (a full or
// read-only disk), or the choices could not be read now.
bool ReplaceDamaged(tw::Database db, const wxString& path, const wxString& why, Replacement& r)
{
    const bool catalogue = db == tw::Database::Catalogue;
    const wxString what = catalogue ? wxS("The product database") : wxS("The marine-zones database");
    const wxString name = catalogue ? wxS("zir.db") : wxS("MarineZones.db");
    r = Replacement();
    r.why = why;
    const wxString cannot = "Cannot open " + name + " (" + path + "), program will terminate. It could not be "
                            "used (" + why + ")";
    r.nothing = "; nothing was moved.";
    // Busy is not broken: nothing takes the place of a file another
    // program is writing to, until it is done.
    if (CInit::HeldForWriting(path)) {
        r.cannot = cannot + ", and another program is writing to it, so nothing could be put in its place";
        r.advice = tw::AdviceFor(tw::DatabaseVerdict::Held, false);
        return false;
    }
    CInit::PreviousVersion previous;
    const wxString kept = CInit::KeptWords(path);
    if (CInit::RestorePreviousDatabase(path, catalogue, PutBackAtStart(what, path, why, kept), &previous)) {
        r.way = Replacement::PutBack;
        r.kept = kept;
        r.notice = PutBackAtStart(what, path, why, kept);
        CInit::RecordMoved(db, CInit::Moved::Replaced, PutBackAtStart(what, path, why, kept, false));
        return true;
    }
    switch (previous.found) {
    case CInit::PreviousVersion::InTheWay:
        r.cannot = cannot + ", and " + previous.why + ", where its previous version is kept";
        r.advice = "Please remove " + path + ".old, then start the program again.";
        return false;
    case CInit::PreviousVersion::NotNow:
        r.cannot = cannot + ", and its previous version (" + path + ".old) could not be read now (" +
                   previous.why + ")";
        r.advice = tw::AdviceFor(previous.verdict, previous.tooLong);
        return false;
    case CInit::PreviousVersion::NotMoved:
        r.cannot = cannot + ", and its previous version (" + path + ".old) could not be put back in its place (" +
                   previous.why + ")";
        r.advice = CInit::WriteFailureAdvice(previous.error);
        return false;
    default:
        break;
    }
    const CInit::SeedReplacement seed = CInit::ReplaceWithSeed(path, db, what + " (" + path + ")", why);
    switch (seed.result) {
    case CInit::SeedReplacement::Placed:
        r.way = Replacement::Seed;
        r.notice = seed.notice;
        r.kept = seed.kept;
        CInit::RecordMoved(db, CInit::Moved::Replaced, SeededAtStart(what, path, why, seed.kept, seed.carried));
        return true;
    case CInit::SeedReplacement::NotMade:
        r.cannot = cannot + ", and a new one could not be made from the one that comes with the program (" +
                   seed.why + ")";
        r.advice = seed.advice;
        return false;
    case CInit::SeedReplacement::NotNow:
        r.cannot = cannot + ", and the zones and buoys chosen in it could not be read now (" + seed.why +
                   ") to be kept in a new one";
        r.advice = tw::AdviceFor(seed.verdict, seed.tooLong);
        return false;
    }
    return false;
}

// OpenDatabase and RequireReadable: `why` gets the reason of a refusal of
// the program's own check.
std::unique_ptr<wxSQLite3Database> OpenReadable(const wxString& path, int* version, bool catalogue, wxString& why)
{
    why.clear();
    std::unique_ptr<wxSQLite3Database> db = OpenDatabase(path, version);
    RequireReadable(*db, catalogue, why);
    return db;
}

// As OpenDatabase, for a database the program can read safely (the
// catalogue: one the load can read); when database `db` is proven damaged,
// ReplaceDamaged is asked to put something usable in its place (its
// previous version, or a new one made from the one that comes with the
// program; what it did goes to `r`), which is opened instead. Only a
// failure that proves the database damaged (tw::ProvesDamage), met at a
// second open too (one failed read is no proof), does that: any other
// (another program holds it, a disk error, a refused open) leaves it as it
// is, and its failure is thrown; a failed read is looked at twice too.
// When nothing took its place, the failure is thrown. The caller tells
// every failure in a box.
std::unique_ptr<wxSQLite3Database> OpenReplaceableDatabase(const wxString& path, int* version, tw::Database db,
                                                           Replacement& r)
{
    const bool catalogue = db == tw::Database::Catalogue;
    wxString why;
    for (int look = 1;; ++look) {
        try {
            return OpenReadable(path, version, catalogue, why);
        } catch (const wxSQLite3Exception& e) {
            LogForBox(path + wxS(": ") + e.GetMessage());
            const tw::DatabaseVerdict verdict = tw::VerdictOf(e);
            // A read that failed once says nothing; another program holding
            // the file was waited for, and a newer file stays newer.
            const bool lookAgain = verdict == tw::DatabaseVerdict::Damaged ||
                                   (verdict == tw::DatabaseVerdict::Unreadable &&
                                    (e.GetExtendedErrorCode() & 0xff) != SQLITE_INTERRUPT);
            if (look == 1 && lookAgain)
                continue;
            if (verdict != tw::DatabaseVerdict::Damaged)
                throw;
            if (!ReplaceDamaged(db, path, why.empty() ? CInit::UnusableReason(e) : why, r))
                throw;
            break;
        }
    }
    try {
        return OpenReadable(path, version, catalogue, why);
    } catch (const wxSQLite3Exception& e) {
        LogForBox(path + wxS(": ") + e.GetMessage());
        throw;
    }
}

// SQLite steps the catalogue load may take: some 6 times what a catalogue of
// 300,000 items needs (about 9 million), some 1.7 million items. A catalogue
// that needs more is not loaded: a file from outside holds the start for a
// few seconds at most.
constexpr long long kLoadSteps = 50000000LL;
// And in time: the load of 300,000 items takes under a second, the race
// edition's blanking of their barred ids a second or two on a slow disk. A
// statement of few steps that are each slow (a file from outside can make
// every written row cost a second) is stopped after this long.
constexpr long kLoadMilliseconds = 30000;

// Where the rows of one level of the tree go: an index that names an
// existing node joins it; any other index (beyond the level, or negative)
// makes a new node at the end of the level, and later rows with that index
// join that node.
class LevelPlacer
{
public:
    // The position for `index` at a level of `count` nodes, `parent` naming
    // the level (the positions of the levels above); `created` tells whether
    // the caller must append a new node at the returned position.
    size_t Place(long long parent, int index, size_t count, bool& created)
    {
        if (!m_moved.empty()) {
            auto it = m_moved.find(Key{parent, index});
            if (it != m_moved.end()) {
                created = false;
                return it->second;
            }
        }
        if (index >= 0 && static_cast<size_t>(index) < count) {
            created = false;
            return static_cast<size_t>(index);
        }
        created = true;
        if (index < 0 || static_cast<size_t>(index) != count)
            m_moved.emplace(Key{parent, index}, count);
        return count;
    }
    bool Moved() const { return !m_moved.empty(); }

private:
    using Key = std::pair<long long, int>;
    std::map<Key, size_t> m_moved;
};

// What this start moved of database `db` (the account's sentences); a
// replacement of `db` that the box tells itself is left out
// (`replacementTold`).
wxString OwnMoves(tw::Database db, bool replacementTold)
{
    return CInit::MovedSentences([&](const CInit::Moved& m) {
        return m.db == db && !(replacementTold && m.kind == CInit::Moved::Replaced);
    });
}

// Whether this start moved anything of another database than `db`.
bool OthersMoved(tw::Database db)
{
    return !CInit::MovedSentences([&](const CInit::Moved& m) { return m.db != db; }).empty();
}

// The one box that ends a start that cannot open its databases, with what
// became of a marine-zones database or a catalogue proven damaged before.
class StartEnding
{
public:
    StartEnding(TidewrightApp& app, const wxString& zonesPath, const wxString& cataloguePath)
        : m_app(app), m_zonesPath(zonesPath), m_cataloguePath(cataloguePath)
    {
    }

    // What became of each damaged database at this start.
    Replacement zones;
    Replacement products;

    // Ends the start with one box: `text`, then what this start moved
    // (its one account): of `failed` unless `text` told it already
    // (`ownTold`), then of the other databases. Returns false.
    bool End(wxString text, tw::Database failed, bool ownTold)
    {
        if (!ownTold) {
            const wxString own = OwnMoves(failed, true);
            if (!own.empty())
                text += " " + own;
        }
        const wxString others = CInit::MovedSentences([&](const CInit::Moved& m) { return m.db != failed; });
        if (!others.empty())
            text += " " + others;
        Notice(text);
        // The put-backs and new databases are told in this box: their
        // records go, so that the next start does not tell them again.
        if (zones.way != Replacement::None)
            CInit::DropRestoredNotice(m_zonesPath);
        if (products.way != Replacement::None)
            CInit::DropRestoredNotice(m_cataloguePath);
        m_app.CloseDatabases();
        return false;
    }

    // Ends the start with one box: that another program holds database
    // `db` (its file at `path`) when it does, else `cannot`.
    bool Fail(const wxSQLite3Exception& e, tw::Database db, const wxString& path, const wxString& cannot)
    {
        return End(tw::HeldElsewhere(e) ? HeldAtStart(db, path) : cannot, db, false);
    }

    // The same for a database that could not be replaced (`r`).
    bool NotReplaced(tw::Database db, const Replacement& r)
    {
        wxString text = r.cannot + WhatBecameOfIt(OwnMoves(db, false), OthersMoved(db), r.nothing);
        if (!r.advice.empty())
            text += " " + r.advice;
        return End(text, db, true);
    }

    // The same for a database that could not be opened (its verdict, why
    // in words and whether it took too long): `name`, its file at `path`;
    // `r` tells what took the place of the damaged file before, when
    // something did.
    bool CannotOpen(tw::DatabaseVerdict verdict, const wxString& why, bool tooLong, tw::Database db,
                    const wxString& name, const wxString& path, const Replacement& r)
    {
        if (r.way != Replacement::None)
            return End(PutBackButCannotOpen(name, path, r.why, r.kept, verdict, why, tooLong,
                                            r.way == Replacement::Seed),
                       db, false);
        if (!r.cannot.empty())
            return NotReplaced(db, r);
        if (verdict == tw::DatabaseVerdict::Held)
            return End(HeldAtStart(db, path), db, false);
        return End(CannotOpenAtStart(db, name, path, verdict, why, tooLong, OwnMoves(db, false), OthersMoved(db)),
                   db, true);
    }

    // The same for the failure `e`.
    bool FailToOpen(const wxSQLite3Exception& e, tw::Database db, const wxString& name, const wxString& path,
                    const Replacement& r)
    {
        return CannotOpen(tw::VerdictOf(e), tw::UnusableReason(e),
                          (e.GetExtendedErrorCode() & 0xff) == SQLITE_INTERRUPT, db, name, path, r);
    }

private:
    TidewrightApp& m_app;
    const wxString m_zonesPath;
    const wxString m_cataloguePath;
};

// The catalogue load of a start (into the program's catalogue, from its
// open catalogue database), and why it failed.
class CatalogueLoad
{
public:
    CatalogueLoad(TidewrightApp& app, const wxString& path) : m_app(app), m_path(path) {}

    // Why the last load failed, in words; what the failure says of the
    // catalogue (tw::VerdictOf); whether it was stopped at its bounds.
    wxString why;
    tw::DatabaseVerdict verdict = tw::DatabaseVerdict::Usable;
    bool tooLong = false;

    // The load within its bound; false when it fails (the catalogue is
    // then left empty). `raceBlank` as for LoadCatalogue.
    bool Load(bool raceBlank)
    {
        tw::QueryBudget budget(*m_app.productDb, kLoadSteps, kLoadMilliseconds);
        try {
            m_app.LoadCatalogue(*m_app.productDb, raceBlank);
            return true;
        } catch (const wxSQLite3Exception& e) {
            tooLong = budget.Exceeded();
            verdict = tooLong ? tw::DatabaseVerdict::Unreadable : tw::VerdictOf(e);
            why = tooLong ? wxString(wxS("reading it took too long")) : CInit::UnusableReason(e);
            LogForBox("Reading the catalogue failed: " + e.GetMessage());
        }
        m_app.catalogue.Empty();
        m_app.IndexCatalogue();
        return false;
    }

    // Closes the catalogue database and lets its handle go.
    void Close()
    {
        try {
            if (m_app.productDb)
                m_app.productDb->Close();
        } catch (const wxSQLite3Exception& e) {
            LogForBox(e.GetMessage());
        }
        m_app.productDb.reset();
    }

    // Opens the catalogue at its name and loads it; `raceBlank` as for
    // the load.
    bool OpenAndLoad(bool raceBlank)
    {
        try {
            wxString unreadable;
            m_app.productDb = OpenDatabase(m_path, &m_app.productDbVersion);
            RequireReadable(*m_app.productDb, true, unreadable);
            return Load(raceBlank);
        } catch (const wxSQLite3Exception& e) {
            verdict = tw::VerdictOf(e);
            tooLong = (e.GetExtendedErrorCode() & 0xff) == SQLITE_INTERRUPT;
            why = CInit::UnusableReason(e);
            LogForBox(m_path + wxS(": ") + e.GetMessage());
        }
        return false;
    }

private:
    TidewrightApp& m_app;
    const wxString m_path;
};

} // namespace

void TidewrightApp::CloseDatabases()
{
    for (std::unique_ptr<wxSQLite3Database>* member : {&productDb, &userDb, &marineZonesDb}) {
        if (!*member)
            continue;
        try {
            if ((*member)->IsOpen())
                (*member)->Close();
        } catch (const wxSQLite3Exception& e) {
            wxLogError("%s", e.GetMessage());
        }
        member->reset();
    }
}

bool TidewrightApp::InitDB(CRegistry& settings)
{
    // What this start moves from here on is told from one account
    // (CInit::MovedSentences), with what the folders' step moved before.
    CInit::BeginDatabaseAccount();
    // Outside the race edition, a race archive that is still there holds
    // the catalogue with every file id: coming back from the race edition,
    // or after a start that could not put it back (a disk too full for the
    // copy), it replaces the catalogue with blanked file ids unless a new
    // catalogue arrives. It stays until it is put back.
    // Boxes of updates that stay pending: shown once the databases opened;
    // a start that cannot open one says that instead.
    std::vector<wxString> pendingBoxes;
    const wxString mzPath = CInit::GetMarineZonesDBPath();
    const wxString catPath = CInit::GetProductDBPath();
    CInit::InstallDatabaseUpdates(!IsRace(settings) && wxFileExists(CInit::GetProductDBArchivePath()),
                                  {productDb != nullptr, marineZonesDb != nullptr}, &pendingBoxes);
    // What became of a marine-zones database, or a catalogue, proven
    // damaged, and the box that ends a start that cannot go on.
    StartEnding ending(*this, mzPath, catPath);
    Replacement& zones = ending.zones;
    Replacement& products = ending.products;

    try {
        marineZonesDb = OpenReplaceableDatabase(mzPath, &marineZonesDbVersion, tw::Database::MarineZones, zones);
    } catch (const wxSQLite3Exception& e) {
        return ending.FailToOpen(e, tw::Database::MarineZones, wxS("MarineZones.db"), mzPath, zones);
    }

    try {
        productDb = OpenReplaceableDatabase(catPath, &productDbVersion, tw::Database::Catalogue, products);
    } catch (const wxSQLite3Exception& e) {
        return ending.FailToOpen(e, tw::Database::Catalogue, wxS("zir.db"), catPath, products);
    }

    const wxString dbDir = CInit::GetUserDBDir();
    const wxString userPath = dbDir + wxS("/") + CInit::GetUserDBFileName();
    try {
        userDb = OpenDatabase(userPath, nullptr);
    } catch (const wxSQLite3Exception& e) {
        LogForBox(e.GetMessage());
        return ending.FailToOpen(e, tw::Database::BatchStore, wxS("zir_user.db"), userPath, Replacement());
    }

    // Batches without a download folder: the global batch gets the download
    // root, every other batch a folder of its own title below it. Nothing is
    // written when every batch has one (another program may be reading the
    // store, which a write must wait for).
    bool writing = false;
    try {
        const wxString root = CInit::GetDefaultTransferFolder();
        if (userDb->ExecuteScalar("SELECT count(*) FROM batches WHERE Folder = '' OR Folder IS NULL") > 0) {
            writing = true;
            userDb->Begin();
            wxSQLite3Statement global = userDb->PrepareStatement(
                "UPDATE batches SET Folder = ? WHERE (Folder = '' OR Folder IS NULL) AND (ID=0)");
            global.Bind(1, root);
            global.ExecuteUpdate();
            global.Finalize();

            std::vector<std::pair<wxLongLong, wxString>> missing;
            {
                wxSQLite3ResultSet rs =
                    userDb->ExecuteQuery("SELECT ID, title FROM batches WHERE Folder = '' OR Folder IS NULL");
                while (rs.NextRow())
                    missing.emplace_back(rs.GetInt64(0), rs.GetAsString(1));
            }
            wxSQLite3Statement set = userDb->PrepareStatement("UPDATE batches SET Folder = ? WHERE ID = ?");
            for (const auto& [id, title] : missing) {
                set.Bind(1, root + wxS("/") + CInit::SafeFolderComponent(title, id.GetValue()));
                set.Bind(2, id);
                set.ExecuteUpdate();
                set.Reset();
            }
            set.Finalize();
            userDb->Commit();
        }
    } catch (const wxSQLite3Exception& e) {
        try {
            if (userDb && !userDb->GetAutoCommit())
                userDb->Rollback();
        } catch (const wxSQLite3Exception&) {
        }
        LogForBox(e.GetMessage());
        // A damaged batch store is told as one found damaged at its
        // opening: it is kept as it is, and the box says what can be done.
        if (tw::VerdictOf(e) == tw::DatabaseVerdict::Damaged)
            return ending.FailToOpen(e, tw::Database::BatchStore, wxS("zir_user.db"), userPath, Replacement());
        return ending.Fail(e, tw::Database::BatchStore, userPath,
                           (writing ? wxS("Error updating zir_user.db (") : wxS("Error reading zir_user.db (")) +
                               userPath + wxS("): ") + tw::DatabaseFailureText(e, tw::Database::BatchStore) +
                               wxS(" The program cannot run without the batch store, so it will end now."));
    }

    // Race edition: items barred from the race lose their file id. The
    // stored catalogue is changed only while an archive copy with the ids
    // exists; otherwise (and when the change fails) it happens in memory.
    bool blankInMemory = false;
    // Whether the archive copy was there before this start made one.
    const bool archivedBefore = wxFileExists(CInit::GetProductDBArchivePath());
    // Told once the catalogue is loaded: a damaged one that gives way to
    // another is told in that one's box instead.
    wxString raceNotMarked;
    if (IsRace(settings)) {
        CInit::ArchiveProductDB(false);
        if (wxFileExists(CInit::GetProductDBArchivePath())) {
            tw::QueryBudget budget(*productDb, kLoadSteps, kLoadMilliseconds);
            try {
                productDb->ExecuteUpdate("UPDATE products SET FileID='' WHERE RaceDisable = 1");
            } catch (const wxSQLite3Exception& e) {
                LogForBox(e.GetMessage());
                // Nothing is left to try: the items are withheld in memory.
                raceNotMarked =
                    wxS("The items barred from the race could not be marked in the product database (zir.db): ") +
                    (budget.Exceeded() ? wxString(wxS("it took too long")) : CInit::UnusableReason(e)) +
                    wxS(". They are withheld for this run without changing the stored catalogue.");
                blankInMemory = true;
            }
        } else {
            wxLogWarning("No archive copy of %s could be made; race-disabled items are withheld "
                         "without changing the stored catalogue.",
                         CInit::GetProductDBFileName());
            blankInMemory = true;
        }
    }

    CatalogueLoad load(*this, catPath);
    if (!load.Load(blankInMemory)) {
        // A damaged catalogue (an update, most likely) gives way to the
        // previous one when that was kept and is usable, else to the one
        // that comes with the program; one that could not be read for
        // another reason (another program holds it, a disk error, the load
        // took too long, this version cannot use it) stays as it is.
        bool loaded = false;
        load.Close();
        // One failed read is no proof of damage: the catalogue is opened and
        // loaded once more before it is put aside (or the start ends on a
        // read that failed).
        if (load.verdict == tw::DatabaseVerdict::Damaged ||
            (load.verdict == tw::DatabaseVerdict::Unreadable && !load.tooLong)) {
            loaded = load.OpenAndLoad(blankInMemory);
            if (!loaded)
                load.Close();
        }
        if (!loaded && load.verdict == tw::DatabaseVerdict::Damaged) {
            // What took its place was not prepared for the race edition:
            // the barred items are withheld in memory for this run. An
            // archive copy this start made of the damaged file gives way to
            // one of the new file, which still has every file id.
            if (!ReplaceDamaged(tw::Database::Catalogue, catPath, load.why, products))
                return ending.NotReplaced(tw::Database::Catalogue, products);
            if (IsRace(settings) && !archivedBefore && products.way == Replacement::Seed)
                CInit::ArchiveProductDB(true);
            loaded = load.OpenAndLoad(IsRace(settings));
        }
        if (!loaded)
            return ending.CannotOpen(load.verdict, load.why, load.tooLong, tw::Database::Catalogue, wxS("zir.db"),
                                     catPath, products);
    }

    // A change of the settings that the start's first look left waiting
    // (the marine-zones database could not be read then, or was not sound,
    // or the settings could not take their name) is looked at again now
    // that the databases are open, their updates installed and a damaged
    // one put right: whole or none of it, as the database now in use holds
    // it. The settings and preferences are read again, so that no command
    // works from what was read before. (Such a change does not touch the
    // window mode.)
    CInit::SettingsChange change = CInit::SettingsChange::None;
    if (CInit::CompleteSettingsChange(true, &change)) {
        settings.Create();
        dlPrefs = DLPrefs();
    }
    // The box of a damaged marine-zones database says what became of such
    // a change with it.
    wxString changeTold;
    if (change == CInit::SettingsChange::Completed)
        changeTold = wxS(" The change of the settings that was being saved when the program last stopped was "
                         "completed with it.");
    else if (change == CInit::SettingsChange::Dropped)
        changeTold = wxS(" The change of the settings that was being saved when the program last stopped was not "
                         "kept, because the zones and buoys chosen with it are not in the database now in use; the "
                         "settings are as they were before it.");
    // What the start put back or made of a missing database, told once.
    CInit::TellUntoldMoves();
    if (zones.way != Replacement::None)
        CInit::TellRestoredNotice(mzPath, zones.notice + changeTold);
    if (products.way != Replacement::None)
        CInit::TellRestoredNotice(catPath, products.notice);
    else if (!raceNotMarked.empty())
        Notice(raceNotMarked);
    for (const wxString& box : pendingBoxes)
        tw::MessageBox(box, wxS("Notice"), wxOK | wxICON_WARNING);

    CInit::PerformEventModeSwitch(settings, static_cast<t_evtype>(settings.m_evPrevious),
                                  static_cast<t_evtype>(settings.m_evType));
    return true;
}

namespace {

// Columns of `products` whose texts go into the items, in pool order.
enum TextColumn {
    kColCategory,
    kColChartType,
    kColFileID,
    kColTitle,
    kColPath,
    kColFile,
    kColDescription,
    kColPrice,
    kColCompression,
    kColRawSize,
    kColCompressedSize,
    kColSource,
    kTextColumns
};

const char* const kTextColumnNames[kTextColumns] = {"Category", "ChartType", "FileID", "Title",
                                                    "Path", "File", "Description", "Price",
                                                    "Compression", "RawSize", "CompressedSize", "Source"};

// Reads the text columns of the current row straight from the database's
// UTF-8 bytes into item texts (no wxString in between), equal texts shared
// through one pool for the whole load.
class RowTexts
{
public:
    RowTexts(wxSQLite3Database& db, wxSQLite3ResultSet& rs) : m_rs(rs), m_pool(kTextColumns)
    {
        // The bytes are taken as they are stored: only a UTF-8 database
        // stores its texts as UTF-8.
        wxSQLite3ResultSet enc = db.ExecuteQuery("PRAGMA encoding");
        m_utf8 = !enc.NextRow() || enc.GetAsString(0).Upper() == wxS("UTF-8");
        enc.Finalize();
        for (int c = 0; c < kTextColumns; ++c)
            m_index[c] = rs.FindColumnIndex(kTextColumnNames[c]);
    }

    // The column's text; `decode` runs it through the catalogue's codec
    // (characters outside the codec's table pass through unchanged).
    CItemText Get(TextColumn c, bool decode = false, const char* suffix = nullptr)
    {
        int length = 0;
        const char* bytes = reinterpret_cast<const char*>(m_rs.GetBlob(m_index[c], length));
        if (!bytes) {
            bytes = "";
            length = 0;
        }
        if (!m_utf8 || !CItemText::IsValidUTF8(bytes, static_cast<size_t>(length))) {
            // Not plain UTF-8: as the database wrapper reads the text.
            wxString text = m_rs.GetAsString(m_index[c]);
            if (decode)
                CDbTextEncoder::decode_db_string(text, false);
            if (suffix)
                text += wxString::FromUTF8(suffix);
            return m_pool.Intern(c, CItemText(text));
        }
        size_t size = static_cast<size_t>(length);
        if (decode || suffix) {
            m_buffer.assign(bytes, bytes + length);
            if (decode) {
                // The codec maps the codes 32 to 127 among themselves, and
                // in UTF-8 those bytes are always whole characters.
                for (char& b : m_buffer) {
                    const unsigned char u = static_cast<unsigned char>(b);
                    if (u >= 32 && u <= 127)
                        b = static_cast<char>(g_arDecoder[u - 32]);
                }
            }
            if (suffix)
                m_buffer.insert(m_buffer.end(), suffix, suffix + std::strlen(suffix));
            bytes = m_buffer.empty() ? "" : m_buffer.data();
            size = m_buffer.size();
        }
        // Rows come grouped, so a column often repeats the row before.
        CItemText& last = m_last[c];
        if (last.Utf8Length() != size || std::memcmp(last.Utf8Data(), bytes, size) != 0)
            last = m_pool.Intern(c, bytes, size);
        return last;
    }

private:
    wxSQLite3ResultSet& m_rs;
    CItemTextPool m_pool;
    int m_index[kTextColumns];
    CItemText m_last[kTextColumns];
    bool m_utf8 = true;
    std::vector<char> m_buffer;
};

const char kRaceSuffixUtf8[] = " [unavailable in race mode]";

} // namespace

bool TidewrightApp::LoadCatalogue(wxSQLite3Database& db, bool raceBlank)
{
    catalogue.Empty();

    wxSQLite3ResultSet rs = db.ExecuteQuery("SELECT * FROM products");
    const int cCategoryIdx = rs.FindColumnIndex("CategoryIdx");
    const int cRegionIdx = rs.FindColumnIndex("RegionIdx");
    const int cChartTypeIdx = rs.FindColumnIndex("ChartTypeIdx");
    const int cRegion = rs.FindColumnIndex("Region");
    const int cRaceDisable = raceBlank ? rs.FindColumnIndex("RaceDisable") : -1;
    RowTexts texts(db, rs);

    // A row whose index at some level names no node there (it jumps ahead
    // or is negative) still gets its place: a new node at the end of that
    // level, which later rows with the same index join.
    LevelPlacer categories, regions, chartTypes;
    long row = 0;
    while (rs.NextRow()) {
        ++row;
        const int ci = rs.GetInt(cCategoryIdx, -1);
        const int ri = rs.GetInt(cRegionIdx, -1);
        const int ti = rs.GetInt(cChartTypeIdx, -1);

        auto item = std::make_unique<CFileInfo>();
        CFileInfo::t_info& f = item->info;
        f.FileID = texts.Get(kColFileID);
        if (raceBlank && cRaceDisable >= 0 && rs.GetInt(cRaceDisable, 0) == 1)
            f.FileID.clear();
        f.Title = texts.Get(kColTitle, false, f.FileID.empty() ? kRaceSuffixUtf8 : nullptr);
        f.Path = texts.Get(kColPath, true);
        f.File = texts.Get(kColFile);
        f.Description = texts.Get(kColDescription);
        f.Price = texts.Get(kColPrice);
        f.Compression = texts.Get(kColCompression, true);
        f.RawSize = texts.Get(kColRawSize);
        f.CompressedSize = texts.Get(kColCompressedSize);
        f.Source = texts.Get(kColSource);
        // The item keeps its own row's names; a new node takes them too.
        f.Category = texts.Get(kColCategory);
        f.ChartType = texts.Get(kColChartType);

        // Nodes take their names from the row that creates them; later rows
        // with the same index join them whatever names they carry.
        bool newCategory = false;
        bool newRegion = false;
        bool newChartType = false;
        const size_t cIdx = categories.Place(0, ci, catalogue.GetCount(), newCategory);
        const size_t rIdx =
            regions.Place(static_cast<long long>(cIdx), ri, newCategory ? 0 : catalogue[cIdx].regions.GetCount(),
                          newRegion);
        newRegion = newRegion || newCategory;
        const size_t tIdx = chartTypes.Place(
            static_cast<long long>((static_cast<unsigned long long>(cIdx) << 32) | rIdx), ti,
            newRegion ? 0 : catalogue[cIdx].regions[rIdx].chartTypes.GetCount(), newChartType);
        newChartType = newChartType || newRegion;
        if (!newChartType) {
            catalogue[cIdx].regions[rIdx].chartTypes[tIdx].files.Add(std::move(item));
            continue;
        }
        const CItemText categoryName = f.Category;
        CChartType chart;
        chart.name = f.ChartType.AsString();
        chart.files.Add(std::move(item));
        if (!newRegion) {
            catalogue[cIdx].regions[rIdx].Add(std::move(chart));
            continue;
        }
        CRegion region;
        region.name = rs.GetAsString(cRegion);
        region.Add(std::move(chart));
        if (!newCategory) {
            catalogue[cIdx].Add(std::move(region));
            continue;
        }
        CProduct product;
        product.name = categoryName.AsString();
        product.Add(std::move(region));
        catalogue.Add(std::move(product));
    }
    rs.Finalize();
    if (categories.Moved() || regions.Moved() || chartTypes.Moved())
        wxLogWarning("Some of the %ld catalogue rows carry category, region or chart type numbers out of "
                     "sequence; they were placed after the groups before them.",
                     row);
    IndexCatalogue();
    return true;
}

void TidewrightApp::IndexCatalogue()
{
    m_catalogueIndex.Rebuild();
}

CFileInfo* TidewrightApp::FindFileInfo(CFileInfo& out, const wxString& id)
{
    return m_catalogueIndex.Find(out, id);
}

CFileInfo* TidewrightApp::FindFileInfoFilteredBasic(CFileInfo& out, const wxString& id, bool skipBasic)
{
    return m_catalogueIndex.Find(out, id,
                                 skipBasic ? CCatalogueIndex::Filter::OutsideBasic : CCatalogueIndex::Filter::InsideBasic);
}
