// The download road as the application object runs it: the active files of
// a main window become the transfer list, the transfer window runs the
// transfer, and the done-handler's epilogue hands the results on.
#include "app/tidewrightapp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "core/AreaWidth.h"
#include "core/Editions.h"
#include "core/Numbers.h"
#include "model/Batch.h"
#include "model/BatchDB.h"
#include "model/Broadcast.h"
#include "model/FileInfo.h"
#include "model/PostProcess.h"
#include "engine/transfer/XferSocket.h"
#include "platform/UiHooks.h"
#include "windows/common/ErrorGate.h"
#include "windows/transfer/filexfer.h"

namespace {

// A worker that a forced close left finishing may still be using the
// transfer list: a new transfer is refused until it has ended (the main loop
// never waits for it; its window hands the outcome on once it has).
constexpr int kPreviousWorkerWaitMs = 0;

// Files named one by one in the notice of a transfer that did not fully succeed.
constexpr size_t kNamesShown = 20;

// Drained transfer lists of at least this many entries are freed off the
// main thread.
constexpr size_t kFreeAside = 1000;

// A file as the user knows it by its server-side name: the name, without
// the part of an interactive request's name up to "=>" (which may hold "="
// itself).
wxString SkippedName(const wxString& serverPath)
{
    wxString name = serverPath.AfterLast('/');
    const int arrow = name.Find(wxS("=>"));
    if (arrow != wxNOT_FOUND)
        name = name.Mid(static_cast<size_t>(arrow) + 2);
    return name.empty() ? serverPath : name;
}

wxString CollapseSeparators(wxString path)
{
    const wxString twice = wxString(wxFILE_SEP_PATH) + wxFILE_SEP_PATH;
    while (path.Replace(twice, wxString(wxFILE_SEP_PATH)) > 0) {
    }
    return path;
}

} // namespace

bool TidewrightApp::FileTransferStart(CActiveFileList& files, wxEvtHandler* handler, wxObjectEventFunction method,
                                      int mode, HomePosition* area)
{
    if ((handler == nullptr) != (method == nullptr))
        return false;
    if (!FileXfer::WaitForWorkers(kPreviousWorkerWaitMs)) {
        // Told here, once: the caller's own "could not be created" would
        // be a second, wrong account of it.
        wxLogError("The previous transfer has not ended yet.");
        return true;
    }

    transferList.Clear();
    FileXfer::ResetHandBack(transferList);
    transferList.xferMode = mode;
    if (area)
        transferList.SetDefaultPosition(area->lat, area->lon, area->width);

    // The totals cover the files that are really requested: a file whose
    // folder the user did not want made is not part of the transfer.
    double price = 0.0;
    long compressed = 0;
    long raw = 0;
    // A missing folder is asked about once in a transfer: a folder the user
    // did not want made (or that could not be made) leaves out the rest of
    // its files without asking again.
    std::set<wxString> refusedFolders;
    // The same holds for an area whose width is refused: told once per
    // folder and width.
    std::set<std::pair<wxString, wxString>> refusedAreas;
    for (size_t i = 0; i < files.GetCount(); ++i) {
        const CActiveFile& f = files.Item(i);
        if (refusedFolders.count(f.folder))
            continue;
        const bool areaRefused = f.bInteractive != 0 && !tw::AreaWidthInRange(f.width);
        if (areaRefused && refusedAreas.count({f.folder, tw::FormatG(f.width)}))
            continue;
        // The files of a folder that cannot be made are left out together,
        // and named together in the one box that says so.
        wxArrayString sameFolder;
        if (!areaRefused && !wxDirExists(f.folder))
            for (size_t k = i + 1; k < files.GetCount(); ++k)
                if (files.Item(k).folder == f.folder)
                    sameFolder.Add(files.Item(k).Path);
        if (!ScheduleFileTransferEx(transferList, f.Path, f.folder, f.Compression, f.Price, f.bInteractive != 0,
                                    f.width, f.lat, f.lon, sameFolder)) {
            if (areaRefused)
                refusedAreas.insert({f.folder, tw::FormatG(f.width)});
            else if (!wxDirExists(f.folder))
                refusedFolders.insert(f.folder);
            continue;
        }
        // Each entry keeps what it counts in the sums: the transfer window
        // takes off those of the files the worker leaves out of the request.
        FileInfo& added = transferList.Item(transferList.GetCount() - 1);
        added.compressedKb = tw::LeadingInt(f.CompressedSize);
        added.rawKb = tw::LeadingInt(f.RawSize);
        price += tw::LeadingDouble(f.Price);
        compressed += added.compressedKb;
        raw += added.rawKb;
    }
    transferList.compressedSize = static_cast<int>(compressed);
    transferList.rawSize = static_cast<int>(raw);
    transferList.price = price;

    const wxString title = mode == XFER_MODE_DATABASE ? wxS("Product Database Transfer and Control Status")
                                                      : wxS("File Transfer and Control Status");
    FileXfer* window = FileXfer::CreateInstance(&transferList, TransferWindowJob(), topWindow, wxID_ANY, title,
                                                wxDefaultPosition, wxSize(670, 500),
                                                wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
    if (!window)
        return false;
    if (handler)
        window->Connect(wxID_ANY, wxEVT_TRANSFER_DONE, method, nullptr, handler);
    // Bound last, so the rate is kept before the done-handler runs.
    window->Bind(wxEVT_TRANSFER_DONE, &TidewrightApp::OnTransferWindowDone, this);
    window->ShowModal();
    return true;
}

CTransferJobBasis TidewrightApp::TransferJobBasis() const
{
    CTransferJobBasis basis;
    basis.productDb = GetProductDb();
    basis.productDbVersion = productDbVersion;
    basis.marineZonesDbVersion = marineZonesDbVersion;
    return basis;
}

FileXferJob TidewrightApp::TransferWindowJob()
{
    FileXferJob job;
    job.basis = TransferJobBasis();
    CRegistry settings;
    transferRate = settings.GetTransferRate();
    job.rate = transferRate;
    const DLPrefs& prefs = dlPrefs;
    switch (prefs.HomeLocation_Source) {
    case 0:
        job.home = HomePosition(prefs.HomeLocation_GPSLat, prefs.HomeLocation_GPSLon, prefs.HomeLocation_ContentBox);
        break;
    case 1:
        job.home = HomePosition(prefs.HomeLocation_CityLat, prefs.HomeLocation_CityLon, prefs.HomeLocation_ContentBox);
        break;
    case 2:
        job.home =
            HomePosition(prefs.HomeLocation_ManualLat, prefs.HomeLocation_ManualLon, prefs.HomeLocation_ContentBox);
        break;
    default:
        break;   // no home area: the list keeps none
    }
    return job;
}

void TidewrightApp::OnTransferWindowDone(wxCommandEvent& event)
{
    transferRate = static_cast<int>(event.GetExtraLong());
    event.Skip();
}

bool TidewrightApp::ScheduleFileTransferEx(CFileList& list, const wxString& serverPath, const wxString& folder,
                                           const wxString& compression, const wxString& price, bool interactive,
                                           float width, float lat, float lon, const wxArrayString& sameFolder)
{
    const wxString sep(wxFILE_SEP_PATH);
    wxString name = serverPath;
    name.Replace(wxS("/"), sep);
    name = name.AfterLast(wxFILE_SEP_PATH);

    // The gateway cuts an interactive request to its area: a width beyond
    // the widths an area takes is never sent, nor the file requested without
    // the area the user chose.
    if (interactive && !tw::AreaWidthInRange(width)) {
        tw::MessageBox(wxString::Format("The area of the files for %s is %s degrees wide; the width must be a "
                                        "number of degrees %s. These files are left out of the transfer; set "
                                        "the width in the batch's properties.",
                                        folder, tw::FormatG(width), tw::AreaWidthRangeText()),
                       wxS("Error"), wxOK | wxICON_ERROR);
        return false;
    }

    if (!wxDirExists(folder)) {
        const int answer = tw::MessageBox(
            wxString::Format("Download folder %s does not exist. Would you like to create it?", folder),
            wxS("Confirm Folder Creation"), wxYES_NO | wxNO_DEFAULT);
        if (answer != wxYES)
            return false;
        // One box says it, in words; the system's own text goes to the log
        // file only.
        wxString why;
        if (!tw::MakeFolderOrSayWhy(folder, why)) {
            wxString text = "Failed to create download folder " + folder;
            if (!why.empty())
                text << " (" << why << ")";
            if (sameFolder.empty()) {
                text << ". File " << SkippedName(serverPath) << " will be skipped.";
            } else {
                text << ". These files will be skipped:\n    " << SkippedName(serverPath) << "\n";
                const size_t shown = std::min<size_t>(sameFolder.size(), kNamesShown - 1);
                for (size_t k = 0; k < shown; ++k)
                    text << "    " << SkippedName(sameFolder[k]) << "\n";
                if (sameFolder.size() > shown)
                    text << wxString::Format("    ... and %zu more\n", sameFolder.size() - shown);
            }
            tw::MessageBox(text, wxS("Error"), wxOK);
            return false;
        }
    }
    const wxString tmpFolder = folder + sep + "tmp";
    if (!wxDirExists(tmpFolder)) {
        wxLogNull quiet;   // a failure shows later as the file's own failure
        wxMkdir(tmpFolder, 0777);
    }
    list.Add(serverPath, CollapseSeparators(tmpFolder + sep + name), CollapseSeparators(folder + sep + name), name,
             compression, price, interactive, width, lat, lon);
    return true;
}

int TidewrightApp::InsertLocalPath(CActiveFileList& files, const wxString& serverPath, const wxString& localPath)
{
    // The same item in two batches: each entry goes to its own active file,
    // the first with that path that has none yet.
    for (size_t i = 0; i < files.GetCount(); ++i) {
        CActiveFile& f = files.Item(i);
        if (f.Path == serverPath && f.LocalPath.empty()) {
            f.LocalPath = localPath;
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(files.GetCount());
}

namespace {

// The active files by where they belong (server path and download folder):
// each transfer entry takes the next active file of its place, so every
// copy of an item gets its own entry's path, or none when its own entry
// failed. The same item in two batches with their own folders has two
// places; in one folder the two copies are one file. The entries mostly
// come in the order of the active files they were made from, so the file
// after the last one taken is tried first; only an entry that is not its
// file's builds the index (one sorted table, no allocation per file).
class ActiveFileIndex
{
public:
    explicit ActiveFileIndex(const CActiveFileList& files) : m_files(files), m_taken(files.GetCount(), false) {}
    // Whether an entry took the active file at `index`.
    bool Taken(size_t index) const { return index < m_taken.size() && m_taken[index]; }
    // The active file of the next entry of this place; -1 when none is left.
    long Take(const FileInfo& entry)
    {
        // The temporary path is folder/tmp/name (a name the server sent
        // instead changes only the name).
        std::wstring_view folder = View(entry.tmpPath);
        for (int level = 0; level < 2; ++level) {
            const size_t sep = folder.rfind(static_cast<wchar_t>(wxFILE_SEP_PATH));
            folder = folder.substr(0, sep == std::wstring_view::npos ? 0 : sep);
        }
        const std::wstring_view path = View(entry.serverPath);
        // Every file before the cursor is taken: the one at it is the first
        // not taken, and so the next of its own place.
        while (m_cursor < m_taken.size() && m_taken[m_cursor])
            ++m_cursor;
        if (m_cursor < m_taken.size()) {
            const CActiveFile& f = m_files.Item(m_cursor);
            if (View(f.Path) == path && View(NormalFolderOf(f)) == folder) {
                m_taken[m_cursor] = true;
                return static_cast<long>(m_cursor++);
            }
        }
        if (!m_built)
            Build();
        if (folder != m_lastFolder) {
            const auto known = m_folders.find(folder);
            if (known == m_folders.end())
                return -1;
            m_lastFolder = known->first;
            m_lastId = known->second;
        }
        const size_t hash = Hash(path, m_lastId);
        // Rows of one hash and folder lie together, in list order.
        for (auto row = std::lower_bound(m_table.begin(), m_table.end(), Row{hash, m_lastId, 0});
             row != m_table.end() && row->hash == hash && row->folder == m_lastId; ++row) {
            if (!m_taken[row->index] && View(m_files.Item(row->index).Path) == path) {
                m_taken[row->index] = true;
                return static_cast<long>(row->index);
            }
        }
        return -1;
    }

private:
    struct Row {
        size_t hash;
        size_t folder;
        size_t index;
        bool operator<(const Row& other) const
        {
            return hash != other.hash ? hash < other.hash
                                      : (folder != other.folder ? folder < other.folder : index < other.index);
        }
    };
    void Build()
    {
        m_built = true;
        m_table.reserve(m_files.GetCount());
        const wxString* lastFolder = nullptr;   // the files of a batch share their folder
        size_t lastId = 0;
        for (size_t i = 0; i < m_files.GetCount(); ++i) {
            const CActiveFile& f = m_files.Item(i);
            if (!lastFolder || *lastFolder != f.folder) {
                lastFolder = &f.folder;
                lastId = FolderId(NormalFolder(f.folder));
            }
            m_table.push_back(Row{Hash(View(f.Path), lastId), lastId, i});
        }
        std::sort(m_table.begin(), m_table.end());
    }
    // The folder of `f` as NormalFolder makes it, made again only when it
    // differs from the file's before.
    const wxString& NormalFolderOf(const CActiveFile& f)
    {
        if (!m_normalOf || *m_normalOf != f.folder) {
            m_normalOf = &f.folder;
            m_normal = NormalFolder(f.folder);
        }
        return m_normal;
    }
    static size_t Hash(std::wstring_view path, size_t folder)
    {
        return std::hash<std::wstring_view>()(path) ^ (folder * 0x9E3779B97F4A7C15ull);
    }
    static std::wstring_view View(const wxString& text)
    {
        static_assert(std::is_same<wxStringCharType, wchar_t>::value, "texts are read in place");
        return std::wstring_view(text.wx_str(), text.length());
    }
    // As a scheduled entry's paths are made: separators collapsed, none at the end.
    static wxString NormalFolder(const wxString& folder)
    {
        wxString normal = folder;
        const wxString twice = wxString(wxFILE_SEP_PATH) + wxFILE_SEP_PATH;
        if (normal.find(twice) != wxString::npos)
            normal = CollapseSeparators(normal);
        while (normal.length() > 0 && normal.Last() == wxFILE_SEP_PATH)
            normal.RemoveLast();
        return normal;
    }
    size_t FolderId(const wxString& folder)
    {
        const auto known = m_folders.find(View(folder));
        if (known != m_folders.end())
            return known->second;
        m_folderNames.push_back(folder);
        return m_folders.emplace(View(m_folderNames.back()), m_folders.size()).first->second;
    }

    const CActiveFileList& m_files;
    std::vector<Row> m_table;
    bool m_built = false;
    std::vector<bool> m_taken;
    size_t m_cursor = 0;                     // every file before it is taken
    const wxString* m_normalOf = nullptr;    // the folder m_normal was made from
    wxString m_normal;
    std::deque<wxString> m_folderNames;                       // each download folder once
    std::unordered_map<std::wstring_view, size_t> m_folders;   // views of m_folderNames
    std::wstring_view m_lastFolder {L"\n"};                  // of the entry before; no real folder
    size_t m_lastId = 0;
};

// A set of active files, by address, in one flat table (open addressing):
// tens of thousands of them are added and looked up without a node each.
class ActiveFileSet
{
public:
    explicit ActiveFileSet(size_t expected)
    {
        size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        m_slots.assign(size, nullptr);
    }
    void Insert(const CActiveFile* f)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        if (Place(m_slots, f))
            ++m_count;
    }
    bool Contains(const CActiveFile* f) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = Hash(f) & mask;; at = (at + 1) & mask) {
            if (m_slots[at] == f)
                return true;
            if (!m_slots[at])
                return false;
        }
    }

private:
    static size_t Hash(const CActiveFile* f)
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(f) >> 4) * 0x9E3779B97F4A7C15ull >> 16);
    }
    // False when it was there already.
    static bool Place(std::vector<const CActiveFile*>& slots, const CActiveFile* f)
    {
        const size_t mask = slots.size() - 1;
        for (size_t at = Hash(f) & mask;; at = (at + 1) & mask) {
            if (slots[at] == f)
                return false;
            if (!slots[at]) {
                slots[at] = f;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<const CActiveFile*> bigger(m_slots.size() * 2, nullptr);
        for (const CActiveFile* f : m_slots)
            if (f)
                Place(bigger, f);
        m_slots.swap(bigger);
    }

    std::vector<const CActiveFile*> m_slots;
    size_t m_count = 0;
};

// What the user is told when a transfer ended before any file could be
// requested: what happened and what to do, in one sentence.
wxString NotRequestedSentence(NotRequested why)
{
    // In an event edition the account's two fields are disabled under
    // Connection Settings (and in the Content Wizard): the program reads
    // them from the settings file only, which is where the user is sent.
    // The edition is read from the settings only for the two sentences
    // that send the user to the account.
    switch (why) {
    case NotRequested::NoAccount:
        if (tw::IsInstalledEventVersion())
            return "Nothing was downloaded: no username or password is set, so no files could be requested; in this "
                   "event edition they cannot be entered under Connection Settings, only in "
                   + tw::EventAccountPlace() + ": set them there and start the transfer again.";
        return wxS("Nothing was downloaded: no username or password is set, so no files could be requested; enter "
                   "them under Connection Settings and start the transfer again.");
    case NotRequested::LoginRefused:
        // The protocol client clears a login the service refused from the
        // settings file.
        if (tw::IsInstalledEventVersion())
            return "Nothing was downloaded: the service refused the login, so no files could be requested, and the "
                   "username and password were cleared; in this event edition they cannot be entered under "
                   "Connection Settings, only in " + tw::EventAccountPlace()
                   + ": set them there and start the transfer again.";
        return wxS("Nothing was downloaded: the service refused the login, so no files could be requested; enter "
                   "your username and password again under Connection Settings and start the transfer again.");
    case NotRequested::NoConnection:
        return wxS("Nothing was downloaded: no connection to the service could be made, so no files could be "
                   "requested; check the network connection, and the gateway and port under Connection Settings, "
                   "then start the transfer again.");
    case NotRequested::DialerFailed:
        return wxS("Nothing was downloaded: the dialer could not make the connection, so no files could be "
                   "requested; check that the dialer program is running and the satellite phone is connected, "
                   "then start the transfer again.");
    case NotRequested::ConnectionLost:
        return wxS("Nothing was downloaded: the connection to the service was lost before the files could be "
                   "requested; check the connection and start the transfer again.");
    case NotRequested::ServiceError:
        return wxS("Nothing was downloaded: the service answered the login with an error of its own, so no files "
                   "could be requested; try again later.");
    case NotRequested::ResumeUnanswered:
        return wxS("Nothing was downloaded: the question whether to complete the interrupted download was not "
                   "answered, so no files were requested; the partial files are kept, and the next transfer asks "
                   "again.");
    case NotRequested::None:
        break;
    }
    return wxString();
}

// How the user is told of a file: its catalogue title with its file name
// after, or the file name alone when the catalogue has no such item.
wxString ShownName(TidewrightApp& app, const wxString& fileId, const wxString& serverPath)
{
    wxString name = SkippedName(serverPath);
    CFileInfo item;
    if (!fileId.empty() && app.FindFileInfo(item, fileId)) {
        const wxString title = item.info.Title;
        const wxString file = item.info.File;
        if (!file.empty())
            name = file;
        if (!title.empty())
            return title + wxS(": ") + name;
    }
    return name.empty() ? serverPath : name;
}

} // namespace

void TidewrightApp::FileTransferEpilogue(CActiveFileList& files, bool ok, HomePosition* area)
{
    // Runs once the transfer's worker has ended: the window sends its
    // outcome only then, so nothing here waits.
    if (area) {
        area->valid = FileXfer::HasHandBackPosition(transferList);
        if (area->valid)
            transferList.GetDefaultPosition(area->lat, area->lon, area->width);
    }
    // A user who ended the transfer by force asked for nothing more: what
    // arrived is recorded and kept, but no program is started and the
    // clipboard is left alone.
    const bool forced = FileXfer::WasForced(transferList);

    // Only files that arrived whole and were placed get a local path: an
    // entry the server refused, or that could not be received, decompressed
    // or placed, must not pass an older file of the same name off as new.
    TransferOutcome outcome;
    // The worker kept the paths as it placed the files: they are taken over,
    // not copied. Only when they do not account for every placed entry (the
    // list was changed after the transfer) are they gathered again below.
    transferList.TakePlacedPaths(outcome.arrived);
    size_t placedCount = 0;
    std::vector<const wxString*> placedPaths;   // where each placed entry's path is now, for that case
    placedPaths.reserve(outcome.arrived.size());
    ActiveFileIndex index(files);
    std::vector<wxString> missingIds;   // file ids of the missing entries, in order
    std::vector<bool> missingKept;      // per missing entry: it arrived and waits in the temporary folder
    std::vector<bool> missingPartKept;  // per missing entry: its first bytes arrived and wait in the temporary folder
    std::vector<wxString> missingNotKept;   // per missing entry: why it arrived and could not be kept, or empty
    std::vector<wxString> missingNotAsked;  // per missing entry: why it was not requested at all, or empty
    std::vector<int> missingNotAskedError;  // and the error number its folder met
    // The active files given a path now; looked up once for each active
    // file below, after the processing has put them in another order.
    ActiveFileSet placed(outcome.arrived.size());
    // The active files whose entry arrived whole and was not placed (kept
    // for the next transfer, or not kept), for what the notice says of a
    // combined GRIB file.
    ActiveFileSet arrivedNotPlaced(0);
    // The active files that were not requested: their entry was left out by
    // the folder check, or they got no entry at all (left out before the
    // transfer began, at the folder question or for their area's width).
    ActiveFileSet leftOutByCheck(0);
    ActiveFileSet leftOutBefore(0);
    // The worker has ended: the entries are read as they are, without the
    // list's lock and without copies.
    for (size_t i = 0; i < transferList.GetCount(); ++i) {
        FileInfo& entry = transferList.Item(i);
        const long owner = index.Take(entry);
        if (entry.placed) {
            ++placedCount;
            const wxString* where = &entry.finalPath;
            if (owner >= 0) {
                CActiveFile& f = files.Item(static_cast<size_t>(owner));
                // A successful transfer's entries are dropped below: the
                // path is handed over, not copied a second time.
                if (ok) {
                    f.LocalPath.swap(entry.finalPath);
                    where = &f.LocalPath;
                } else {
                    f.LocalPath = entry.finalPath;
                }
                placed.Insert(&f);
            }
            placedPaths.push_back(where);
        } else {
            outcome.missing.Add(entry.serverPath);
            missingIds.push_back(owner >= 0 ? files.Item(static_cast<size_t>(owner)).FileID : wxString());
            missingKept.push_back(entry.kept);
            missingPartKept.push_back(entry.partKept);
            missingNotKept.push_back(entry.notKept);
            missingNotAsked.push_back(entry.notAsked);
            missingNotAskedError.push_back(entry.notAskedError);
            if (owner >= 0 && (entry.kept || !entry.notKept.empty()))
                arrivedNotPlaced.Insert(&files.Item(static_cast<size_t>(owner)));
            if (owner >= 0 && !entry.notAsked.empty())
                leftOutByCheck.Insert(&files.Item(static_cast<size_t>(owner)));
        }
        if (!entry.error.empty())
            outcome.ran = true;
    }
    bool anyLeftOutBefore = false;
    for (size_t i = 0; i < files.GetCount(); ++i) {
        if (!index.Taken(i)) {
            leftOutBefore.Insert(&files.Item(i));
            anyLeftOutBefore = true;
        }
    }
    if (outcome.arrived.size() != placedCount) {
        outcome.arrived.Clear();
        outcome.arrived.Alloc(placedCount);
        for (const wxString* path : placedPaths)
            outcome.arrived.Add(*path);
    }
    outcome.ran = outcome.ran || !outcome.arrived.empty();
    outcome.complete = outcome.ran && outcome.missing.empty();
    // What this epilogue drops (the drained entries, the previous outcome)
    // can be many texts, and nothing uses them any more: a thread of their
    // own frees them, not the main loop.
    struct Dropped {
        FileInfoArray entries;
        TransferOutcome outcome;
    };
    auto dropped = std::make_unique<Dropped>();
    if (ok) {
        dropped->entries = std::move(transferList.files);
        transferList.files.Empty();
    }

    // The combined GRIB files that some of their GRIB files did not reach,
    // taken before the processing rebuilds them: whether an earlier
    // transfer made one is what the notice says of it (rebuilt, or made).
    // The files are held by address: the processing puts them in another
    // order.
    struct Shortfall {
        wxString gribfile;
        std::vector<const CActiveFile*> missing;
        bool rebuilt = false;   // from the GRIB files that arrived
        bool earlier = false;   // one made before this transfer was there
    };
    std::vector<Shortfall> shortfalls;
    if (!outcome.missing.empty() || anyLeftOutBefore) {
        for (const CPostProcess::CombinedShortfall& found : CPostProcess::CombinedShortfalls(files)) {
            Shortfall shortfall;
            shortfall.gribfile = found.gribfile;
            for (size_t k : found.missing)
                shortfall.missing.push_back(&files.Item(k));
            shortfall.rebuilt = found.rebuilt;
            shortfall.earlier = wxFileName::FileExists(found.gribfile);
            shortfalls.push_back(std::move(shortfall));
        }
    }

    // The file types no viewer is set up for are told with the transfer's
    // notice when there is one (one account of the transfer), else alone.
    wxString noViewer;
    if (ok || !outcome.arrived.empty()) {
        outcome.keptCombined = CPostProcess::PostProcess(files, !forced, &noViewer);
        // The files placed now need no second look on disk.
        if (!forced)
            CBroadcast().BroadcastFiles2ExternApps(files,
                                                   [&](const CActiveFile& f) { return placed.Contains(&f); });
    } else if (outcome.ran) {
        outcome.keptCombined = CPostProcess::IncompleteCombinedFiles(files);
    }

    // A transfer that could request nothing: the user is told why and what
    // to do, and no file is listed as if it had been asked for and lost.
    // The sentence is made only then.
    const NotRequested notRequested = transferList.GetNotRequested();
    if (outcome.ran && notRequested != NotRequested::None && outcome.arrived.empty()) {
        outcome.notice = NotRequestedSentence(notRequested);
        if (!noViewer.empty())
            outcome.notice << wxS(" ") << noViewer;
        noViewer.clear();
        wxWindow* parent = wxGetActiveWindow() ? wxGetTopLevelParent(wxGetActiveWindow()) : topWindow;
        tw::MessageBox(outcome.notice, wxS("Notice"), wxOK | wxICON_INFORMATION, parent);
    } else if (outcome.ran && (!outcome.missing.empty() || !outcome.keptCombined.empty())) {
        wxString& text = outcome.notice;
        if (!outcome.missing.empty()) {
            text << wxS("The transfer did not fully succeed. ");
            // A transfer cut short (no file could be written any more) says
            // why first, and what to do.
            const wxString cutShort = transferList.GetCutShortBecause();
            if (!cutShort.empty())
                text << cutShort << wxS("\r\n");
            // A file that arrived and could not be placed is not lost: it is
            // told apart from those that did not arrive, and so is one whose
            // first bytes are kept. One that arrived and could not even be
            // kept is told with why, one list per reason.
            std::vector<size_t> lost, kept, partKept;
            std::vector<std::pair<wxString, std::vector<size_t>>> notKept, notAsked;
            auto group = [](std::vector<std::pair<wxString, std::vector<size_t>>>& groups, const wxString& why,
                            size_t i) {
                auto same = std::find_if(groups.begin(), groups.end(),
                                         [&](const auto& g) { return g.first == why; });
                if (same == groups.end())
                    same = groups.insert(groups.end(), {why, {}});
                same->second.push_back(i);
            };
            for (size_t i = 0; i < outcome.missing.size(); ++i) {
                if (!missingNotAsked[i].empty()) {
                    group(notAsked, missingNotAsked[i], i);
                    continue;
                }
                if (missingNotKept[i].empty()) {
                    (missingKept[i] ? kept : missingPartKept[i] ? partKept : lost).push_back(i);
                    continue;
                }
                group(notKept, missingNotKept[i], i);
            }
            auto names = [&](const std::vector<size_t>& which) {
                const size_t shown = std::min<size_t>(which.size(), kNamesShown);
                for (size_t k = 0; k < shown; ++k)
                    text << wxS("    ") << ShownName(*this, missingIds[which[k]], outcome.missing[which[k]])
                         << wxS("\r\n");
                if (which.size() > shown)
                    text << wxString::Format("    ... and %zu more\r\n", which.size() - shown);
            };
            // A file that was not asked for cost nothing: told apart from
            // those that were asked for and did not arrive, one list per
            // folder, with why, and what the user can do about that folder
            // (make room on its full disk, make it writable) right after
            // its list.
            for (const auto& g : notAsked) {
                text << (g.second.size() == 1 ? wxS("This file was not requested, and nothing was paid for it, because ")
                                              : wxS("These files were not requested, and nothing was paid for them, "
                                                    "because "))
                     << g.first << wxS(":\r\n");
                names(g.second);
                text << CXferSocketThread::FolderAdvice(missingNotAskedError[g.second.front()]) << wxS("\r\n");
            }
            if (!lost.empty()) {
                text << (lost.size() == 1 ? wxS("This file did not arrive:\r\n")
                                          : wxS("These files did not arrive:\r\n"));
                names(lost);
            }
            if (!partKept.empty()) {
                text << (partKept.size() == 1
                             ? wxS("This file was received in part; the part is kept for the next transfer:\r\n")
                             : wxS("These files were received in part; the parts are kept for the next "
                                   "transfer:\r\n"));
                names(partKept);
            }
            if (!kept.empty()) {
                text << (kept.size() == 1
                             ? wxS("This file was received but not placed; it is kept for the next transfer:\r\n")
                             : wxS("These files were received but not placed; they are kept for the next "
                                   "transfer:\r\n"));
                names(kept);
            }
            for (const auto& group : notKept) {
                text << (group.second.size() == 1 ? wxS("This file was received but could not be kept: ")
                                                  : wxS("These files were received but could not be kept: "))
                     << group.first
                     << (group.second.size() == 1 ? wxS(". It must be downloaded again:\r\n")
                                                  : wxS(". They must be downloaded again:\r\n"));
                names(group.second);
            }
            if (!outcome.arrived.empty())
                text << (kept.empty() && partKept.empty() && notKept.empty()
                             ? wxS("The files that arrived have been placed in their folders.\r\n")
                             : wxS("The other files that arrived have been placed in their folders.\r\n"));
        }
        for (const Shortfall& shortfall : shortfalls) {
            // Each missing GRIB file by what became of it: not requested at
            // all, arrived and not placed, or did not arrive.
            size_t arrived = 0, unasked = 0, checked = 0;
            for (const CActiveFile* f : shortfall.missing) {
                if (arrivedNotPlaced.Contains(f))
                    ++arrived;
                else if (leftOutByCheck.Contains(f))
                    ++checked;
                else if (leftOutBefore.Contains(f))
                    ++unasked;
            }
            const size_t missing = shortfall.missing.size();
            const size_t notAsked = unasked + checked;
            // Why the files that were not requested were left out, briefly
            // (the transfer told it in full): the folder check, or before
            // the transfer began.
            const bool one = missing == 1;
            wxString whyNotAsked;
            if (checked)
                whyNotAsked = one ? wxS("its download folder could not be made or written")
                                  : wxS("their download folder could not be made or written");
            if (unasked)
                whyNotAsked = (one ? wxS("it was left out before the transfer began")
                                   : wxS("they were left out before the transfer began"))
                              + (checked ? wxS(" or ") + whyNotAsked : wxString());
            // A blank line after what was said before, none at the top.
            text << (text.empty() ? wxS("") : wxS("\r\n")) << wxS("The combined GRIB file ") << shortfall.gribfile;
            // Made again over the one an earlier transfer made, or for the
            // first time.
            const bool earlier = shortfall.earlier;
            if (shortfall.rebuilt) {
                text << (earlier ? wxS(" was rebuilt") : wxS(" was made"))
                     << wxS(" from the GRIB files that arrived; without:\r\n");
            } else {
                // What stays of it: the one an earlier transfer made, or none.
                text << (earlier ? wxS(" was not rebuilt, because ") : wxS(" was not made, because "));
                wxString listed = wxS("Missing:");
                if (notAsked == missing) {
                    text << (one ? wxS("its GRIB file was not requested (") : wxS("its GRIB files were not requested ("))
                         << whyNotAsked << wxS(")");
                    listed = wxS("Not requested:");
                } else if (arrived == 0 && notAsked == 0) {
                    text << wxS("none of its GRIB files arrived");
                } else if (arrived == missing) {
                    text << (one ? wxS("its GRIB file arrived but could not be placed")
                                 : wxS("its GRIB files arrived but could not be placed"));
                    listed = wxS("Not placed:");
                } else {
                    // Some of each: "some ..." for each kind but the last,
                    // "the others ..." for the last.
                    std::vector<wxString> kinds;
                    if (notAsked)
                        kinds.push_back(wxS("were not requested (") + whyNotAsked + wxS(")"));
                    if (arrived)
                        kinds.push_back(wxS("arrived but could not be placed"));
                    if (arrived + notAsked < missing)
                        kinds.push_back(wxS("did not arrive"));
                    text << wxS("none of its GRIB files was placed: ");
                    for (size_t n = 0; n < kinds.size(); ++n)
                        text << (n == 0 ? wxS("some ") : n + 1 == kinds.size() ? wxS(", the others ") : wxS(", some "))
                             << kinds[n];
                }
                text << (earlier ? wxS("; the previous one is kept. ") : wxS("; there is no earlier one. "))
                     << listed << wxS("\r\n");
            }
            const size_t shown = std::min<size_t>(shortfall.missing.size(), kNamesShown);
            for (size_t k = 0; k < shown; ++k) {
                const CActiveFile& f = *shortfall.missing[k];
                text << wxS("    ") << ShownName(*this, f.FileID, f.Path) << wxS("\r\n");
            }
            if (shortfall.missing.size() > shown)
                text << wxString::Format("    ... and %zu more\r\n", shortfall.missing.size() - shown);
        }
        if (!noViewer.empty())
            text << (text.empty() || text.EndsWith(wxS("\n")) ? wxS("") : wxS(" ")) << noViewer;
        noViewer.clear();
        wxWindow* parent = wxGetActiveWindow() ? wxGetTopLevelParent(wxGetActiveWindow()) : topWindow;
        tw::MessageBox(text, wxS("Notice"), wxOK | wxICON_INFORMATION, parent);
    }
    if (!noViewer.empty())
        wxLogMessage("%s", noViewer);
    // Exchanged, not copied (the arrays have no moves of their own).
    dropped->outcome.arrived.swap(m_transferOutcome.arrived);
    dropped->outcome.missing.swap(m_transferOutcome.missing);
    dropped->outcome.keptCombined.swap(m_transferOutcome.keptCombined);
    m_transferOutcome.arrived.swap(outcome.arrived);
    m_transferOutcome.missing.swap(outcome.missing);
    m_transferOutcome.keptCombined.swap(outcome.keptCombined);
    m_transferOutcome.notice = outcome.notice;
    m_transferOutcome.ran = outcome.ran;
    m_transferOutcome.complete = outcome.complete;
    if (dropped->entries.GetCount() + dropped->outcome.arrived.size() + dropped->outcome.missing.size() >= kFreeAside)
        std::thread([doomed = std::move(dropped)]() mutable { doomed.reset(); }).detach();
}

wxString TidewrightApp::GetTransferFolder()
{
    return CBatchFolder::Instance()->GetBatchByIndex(kGlobalBatchId).info.folder;
}

void TidewrightApp::SetTransferFolder(wxString folder, bool alsoBasic)
{
    CBatchFolder* store = CBatchFolder::Instance();
    store->SetBatchTransferFolder(false, kGlobalBatchId, folder);
    if (alsoBasic)
        store->SetBatchTransferFolder(false, kBasicBatchId, folder + wxFILE_SEP_PATH + "Basic Batch");
}
