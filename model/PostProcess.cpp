/*
 * Decides what to do with the files of a finished transfer: it tells text, image and GRIB files
 * apart by parts of their paths, finds the file actually on disk, starts the program each batch
 * asks for, and appends GRIB files to the combined GRIB files their batches name. PostProcess
 * drives the rest. It first notes which combined files lack some GRIB file, then orders the files
 * by extension. Next it appends and opens each file that arrived, and last it opens each combined
 * file it built. Two pieces of state are shared: the file-type lookup, which can be replaced under
 * a lock, and a collecting scope that RunAssocApp reports types without a viewer to.
 */
#include "model/PostProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mimetype.h>

#include "core/LocalFiles.h"
#include "model/Batch.h"
#include "model/Broadcast.h"
#include "platform/Launcher.h"
#include "platform/WireText.h"

namespace {

using tw::FsPath;

// Guards g_lookup; an empty g_lookup means the desktop's MIME database is asked.
std::mutex g_lookupLock;
CPostProcess::FileTypeLookup g_lookup;

// Matches anywhere in the lowered path, not only at its end, so "a.txt.gz" counts as text; the
// parts must be given in lower case.
bool Contains(const wxString& path, std::initializer_list<const char*> parts)
{
    const wxString lower = path.Lower();
    for (const char* part : parts)
        if (lower.find(part) != wxString::npos)
            return true;
    return false;
}

// An empty path is never looked up; files, folders and links all count.
bool Exists(const wxString& path)
{
    return !path.empty() && wxFileName::Exists(path, wxFILE_EXISTS_ANY);
}


// Converts with the file-name encoding.
wxString FromFs(const std::string& path)
{
    return wxString(path.c_str(), wxConvFile);
}

// The desktop's registry: the toolkit's MIME database.
CPostProcess::FileType RealLookup(const wxString& extension, const wxString& file)
{
    CPostProcess::FileType out;
    if (!wxTheMimeTypesManager)
        return out;
    // Silences the toolkit's own log messages while the database is searched.
    wxLogNull quiet;
    std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    if (!type)
        return out;
    out.known = true;
    wxString mime;
    type->GetMimeType(&mime);
    wxString command;
    // A type has an opener only when an open command is found and it is not empty.
    out.hasOpener = type->GetOpenCommand(&command, wxFileType::MessageParameters(file, mime)) && !command.empty();
    return out;
}

// The hook is copied under the lock and called after the lock is released, so a hook may itself
// call SetFileTypeLookup without deadlock.
CPostProcess::FileType LookUpType(const wxString& extension, const wxString& file)
{
    CPostProcess::FileTypeLookup lookup;
    {
        std::lock_guard<std::mutex> lock(g_lookupLock);
        lookup = g_lookup;
    }
    return lookup ? lookup(extension, file) : RealLookup(extension, file);
}

// The extension used for ordering: from the last "." of the whole path on.
bool ExtensionOf(const wxString& path, wxString& ext)
{
    // The dot is kept, and a dot in a folder name counts when the file name has none: "/a.b/file"
    // gives ".b/file".
    const size_t dot = path.rfind('.');
    if (dot == wxString::npos)
        return false;
    ext = path.Mid(dot);
    return true;
}

// Whether two paths name the same file (the same file system object, so
// links and different spellings of one path count as the same).
bool SameFile(const std::string& a, const std::string& b)
{
    // False when either path cannot be stat'ed, for example a combined file that does not exist
    // yet.
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string DirName(const std::string& path)
{
    // "file" gives ".", "/file" gives "/", "/a/b" gives "/a".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the whole of `in` to `out` in chunks of 32768 bytes; false when a
// write fails.
bool CopyData(int in, int out)
{
    std::vector<char> buffer(32768);
    for (;;) {
        // An interrupted read is retried; a read of 0 bytes (end of input) ends the copy.
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        const char* p = buffer.data();
        size_t left = static_cast<size_t>(n);
        // Loops over partial writes; a write of 0 bytes counts as failure so the loop cannot spin.
        while (left > 0) {
            ssize_t w = ::write(out, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            left -= static_cast<size_t>(w);
        }
    }
}

// The key under which a combined file is known during one run: its
// absolute, normalised path.
wxString CombinedKey(const wxString& gribfile)
{
    // Different spellings of one path, such as "./x.grb" and the absolute path, give the same key.
    wxFileName name(gribfile);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return name.GetFullPath();
}

} // namespace

// ---------------------------------------------------------------- file kinds

bool CPostProcess::isText(const wxString& path)
{
    // Substring match, so ".text" is also a hit and so is ".txt" inside a longer suffix.
    return Contains(path, {".txt", ".text"});
}

bool CPostProcess::isImage(const wxString& path)
{
    // ".tif" also matches ".tiff".
    return Contains(path, {".jpg", ".tif", ".png", ".gif", ".ani"});
}

bool CPostProcess::isGrib(const wxString& path)
{
    // ".grb" also matches ".grb2" and ".grib" matches ".grib2".
    return Contains(path, {".grib", ".grb"});
}

// These overloads judge by the path the file arrived at, not the path asked for.
bool CPostProcess::isText(const CActiveFile& file)
{
    return isText(file.LocalPath);
}

bool CPostProcess::isImage(const CActiveFile& file)
{
    return isImage(file.LocalPath);
}

bool CPostProcess::isGrib(const CActiveFile& file)
{
    return isGrib(file.LocalPath);
}

// Returns the hook it replaces so a caller can put it back; passing an empty hook returns lookups
// to the desktop database.
CPostProcess::FileTypeLookup CPostProcess::SetFileTypeLookup(FileTypeLookup lookup)
{
    std::lock_guard<std::mutex> lock(g_lookupLock);
    FileTypeLookup previous = std::move(g_lookup);
    g_lookup = std::move(lookup);
    return previous;
}

// When the path is missing, returns the first entry in its folder that shares its stem. For
// "/d/chart.png", readdir's order decides between "chart.gif" and "chart.tif". A path without a
// dot, or a folder that cannot be opened, gives an empty result.
wxString CPostProcess::GetActualFile(const wxString& path)
{
    if (Exists(path))
        return path;
    const size_t dot = path.rfind('.');
    if (dot == wxString::npos)
        return wxString();
    const wxString stem = path.Left(dot);
    const size_t slash = stem.rfind('/');
    // "/x.png" gives folder "/" (Left(1)); "x.png" with no slash gives ".".
    const wxString folder = slash == wxString::npos ? wxString(wxS(".")) : stem.Left(slash == 0 ? 1 : slash);
    const wxString prefix = (slash == wxString::npos ? stem : stem.Mid(slash + 1)) + ".";

    DIR* dir = ::opendir(FsPath(folder).c_str());
    if (!dir)
        return wxString();
    const std::string want = FsPath(prefix);
    wxString found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (name.compare(0, want.size(), want) == 0) {
            // In the root folder the name is joined as "/name" rather than "//name".
            found = (folder == wxS("/") ? wxString() : folder) + "/" + FromFs(name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// ---------------------------------------------------------------- starting programs

void CPostProcess::RunApp(const wxString& application, int args, const wxString& /*folder*/, const wxString& file,
                          const StartFailed& failed)
{
    // With no application nothing is started and `failed` is not called.
    if (application.empty())
        return;
    // `args` equal to 1 starts the program without the file; PostProcess uses this to start a
    // viewer with nothing open. `folder` is ignored.
    std::vector<wxString> argv {application};
    if (args != 1 && !file.empty())
        argv.push_back(file);
    // Launch returning 0 counts as a failed start.
    if (tw::Launch(argv) == 0 && failed)
        failed(application, wxS("could not be started"), true);
}

namespace {

// While the files of one transfer are processed: the file types that found
// no viewer, told once at the end instead of once per file.
std::set<wxString>* g_typesWithoutViewer = nullptr;

// Collects, while it lives, the file types RunAssocApp could not find in the database, and names
// them in one sentence when it ends. Scopes nest: each one saves the outer set and restores it on
// destruction, so types go only to the innermost scope. Each type appears once, sorted, so "xyz"
// and "abc" give "'abc', 'xyz'".
class TypesWithoutViewer
{
public:
    // `told`: where the sentence goes (null: the log).
    explicit TypesWithoutViewer(wxString* told) : m_outer(g_typesWithoutViewer), m_told(told)
    {
        g_typesWithoutViewer = &m_types;
    }
    ~TypesWithoutViewer()
    {
        g_typesWithoutViewer = m_outer;
        // With nothing collected, `m_told` is left as it was and nothing is logged.
        if (m_types.empty())
            return;
        wxString list;
        for (const wxString& type : m_types)
            list += (list.empty() ? "'" : ", '") + type + "'";
        const wxString sentence = wxString("No viewer is set up for files of type ") + list
                                  + ", so those downloaded files were not opened. To open them, choose a program "
                                    "in the Library window: right-click the item and use View With > Choose Program...";
        if (m_told)
            *m_told = sentence;
        else
            wxLogMessage("%s", sentence);
    }

private:
    std::set<wxString> m_types;
    std::set<wxString>* m_outer;
    wxString* m_told;
};

} // namespace

// Opens the file actually found (see GetActualFile) with the desktop's viewer for its extension,
// taken after the last dot of the file name and without the dot. An unknown type is collected
// while a TypesWithoutViewer scope is active and logged at once otherwise. A known type with no
// opener is always logged at once.
void CPostProcess::RunAssocApp(const wxString& /*folder*/, const wxString& file, const StartFailed& failed)
{
    const wxString actual = GetActualFile(file);
    if (actual.empty())
        return;
    const wxString finalName = wxFileName(actual).GetFullName();
    const size_t dot = finalName.rfind('.');
    const wxString extension = dot == wxString::npos ? wxString() : finalName.Mid(dot + 1);

    const FileType type = LookUpType(extension, actual);
    if (!type.known) {
        if (g_typesWithoutViewer)
            g_typesWithoutViewer->insert(extension);
        else
            wxLogError("%s", wxString("No viewer exists for files of type '") + extension + "'.");
        return;
    }
    if (!type.hasOpener) {
        if (extension == wxS("ani"))
            wxLogError("%s", wxString("TALVO Chartloom required but not found for this file type (") + actual + ")");
        else
            wxLogError("%s", wxString("No viewer found for file '") + actual + "'.");
        return;
    }
    // Only the text used in messages; the file is opened through OpenWithDefault, not by running
    // this string.
    const wxString command = wxS("xdg-open ") + actual;
    std::function<void(int)> ended;
    if (failed) {
        // Called with the opener's exit status; any outcome other than Opened is reported, with
        // the third argument true when no program was found.
        ended = [failed, command](int status) {
            const tw::OpenerEnd end = tw::OpenerOutcome(status);
            if (end != tw::OpenerEnd::Opened)
                failed(command, tw::ExitStatusText(status), end == tw::OpenerEnd::NoProgram);
        };
    }
    // A non-zero result means the opener started.
    if (tw::OpenWithDefault(actual, ended) != 0)
        return;
    if (failed)
        failed(command, wxS("could not be started"), true);
    else
        wxLogError("%s", wxString("Failed to execute command '") + command + "'.");
}

// Decides by the file found on disk, which can differ from the one asked for: "chart.png" may
// resolve to "chart.txt" and then goes to the associated viewer.
void CPostProcess::RunImageDisplayApp(const wxString& application, int args, const wxString& folder,
                                      const wxString& file, const StartFailed& failed)
{
    const wxString actual = GetActualFile(file);
    if (actual.empty())
        return;
    if (!isImage(actual))
        RunAssocApp(folder, actual, failed);
    else
        RunApp(application, args, folder, actual, failed);
}

void CPostProcess::RunImvra(const wxString& folder, const wxString& file)
{
    // With `args` 0, the file is passed to the program.
    RunImageDisplayApp(tw::GetIFVAppPath(), 0, folder, file);
}

// The file must exist under exactly this path (no search for a sibling). A GRIB file with
// `runwexpg` set goes to the GRIB viewer whatever `runstat` is. Otherwise 3 runs the batch's
// program, 4 sends text files to the chart viewer and hands other files to RunImageDisplayApp with
// the chart viewer, and any other value uses the associated viewer.
void CPostProcess::RunIt(const wxString& application, int runstat, int runwexpg, int args, const wxString& folder,
                         const wxString& file, const StartFailed& failed)
{
    if (!Exists(file))
        return;
    if (runwexpg != 0 && isGrib(file)) {
        RunApp(tw::GetIsobarionPath(), 0, folder, file, failed);
        return;
    }
    switch (runstat) {
    case 3:
        RunApp(application, args, folder, file, failed);
        break;
    case 4:
        if (isText(file))
            RunApp(tw::GetWSPath(), 0, folder, file, failed);
        else
            RunImageDisplayApp(tw::GetWSPath(), args, folder, file, failed);
        break;
    default:
        RunAssocApp(folder, file, failed);
        break;
    }
}

void CPostProcess::RunAndBroadcast(const CBatch& batch, const wxString& folder, const wxString& file,
                                   const StartFailed& failed)
{
    const CBatch::t_batch& b = batch.info;
    RunIt(b.application, b.runstat, b.runwexpg, b.args, folder, file, failed);
    // Broadcast whether or not the file existed or a program started.
    CBroadcast().BroadcastFile(file);
}

// ---------------------------------------------------------------- combined GRIB files

bool CPostProcess::ConcatGrib(const CActiveFile& file, bool startNew)
{
    // With `startNew` the combined file is built afresh. The data goes into a hidden file in the
    // same folder, which is then renamed over the combined file, so the old combined file stays
    // whole until the copy succeeds. Otherwise the data is appended in place.
    if (!isGrib(file.LocalPath) || file.gribfile.empty())
        return false;
    const std::string combined = FsPath(file.gribfile);
    const std::string input = FsPath(file.LocalPath);
    if (combined.empty() || input.empty())
        return false;
    // Appending a file to itself would read what is being written.
    if (SameFile(input, combined)) {
        wxLogError("%s", wxString("The GRIB file ") + file.LocalPath
                             + " is the combined GRIB file itself and is not appended to it.");
        return false;
    }

    std::string target = combined;
    int out = -1;
    if (startNew) {
        static std::atomic<unsigned> counter {0};
        // For "/d/all.grb", process 4321 and the first call, this is "/d/.all.grb.tw4321-1"; the
        // atomic counter keeps names of one process apart, and O_EXCL refuses an existing file.
        target = DirName(combined) + "/." + BaseName(combined) + ".tw" + std::to_string(::getpid()) + "-"
                 + std::to_string(++counter);
        out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } else {
        out = ::open(combined.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    }
    if (out < 0) {
        wxLogError("Could not open output GRIB file %s.", file.gribfile);
        return false;
    }
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        wxLogError("Cound not open input GRIB file %s.", file.LocalPath);
        ::close(out);
        if (startNew)
            ::unlink(target.c_str());
        return false;
    }
    bool ok = CopyData(in, out);
    ::close(in);
    // A failing close counts as a failed write, since written data can still fail to reach the
    // disk there.
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        wxLogError("Could not write output GRIB file %s.", file.gribfile);
        if (startNew)
            ::unlink(target.c_str());
        return false;
    }
    // If the rename fails the hidden file is removed and the combined file is left untouched.
    if (startNew && ::rename(target.c_str(), combined.c_str()) != 0) {
        wxLogError("Could not open output GRIB file %s.", file.gribfile);
        ::unlink(target.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- after a transfer

int SortAscendingExt(const CActiveFile& first, const CActiveFile& second)
{
    // Gives -1, 0 or 1. A path without an extension sorts before one with, two without are equal,
    // and otherwise the extensions compare as text: ".grb" before ".txt".
    wxString a, b;
    const bool hasA = ExtensionOf(first.LocalPath, a);
    const bool hasB = ExtensionOf(second.LocalPath, b);
    if (!hasA || !hasB)
        return hasA == hasB ? 0 : (hasA ? 1 : -1);
    const int c = a.compare(b);
    return c > 0 ? 1 : (c == 0 ? 0 : -1);
}

namespace {

// A GRIB file of a combining batch: by what arrived, or by what was asked
// for when nothing arrived.
bool CombinesAsGrib(const CActiveFile& f)
{
    // An arrived file is judged by where it arrived, a missing one by the path asked for.
    if (!f.bCombineGribs || f.gribfile.empty())
        return false;
    return f.LocalPath.empty() ? CPostProcess::isGrib(f.Path) : CPostProcess::isGrib(f.LocalPath);
}

} // namespace

std::vector<CPostProcess::CombinedShortfall> CPostProcess::CombinedShortfalls(const CActiveFileList& files)
{
    // One entry per combined file that some missing GRIB file belongs to, in the order of its
    // first missing file. `missing` holds indices into `files` as ordered now, and `rebuilt` is
    // set when some GRIB file of the same combined file did arrive. Files 0 (arrived), 1 and 2
    // (missing) of one combined file give missing {1, 2} and rebuilt true.
    std::vector<CombinedShortfall> out;
    std::map<wxString, size_t> byKey;   // combined file -> its place in `out`
    std::set<wxString> arrived;         // combined files some GRIB file arrived for
    for (size_t i = 0; i < files.GetCount(); ++i) {
        const CActiveFile& f = files.Item(i);
        if (!CombinesAsGrib(f))
            continue;
        const wxString key = CombinedKey(f.gribfile);
        if (!f.LocalPath.empty()) {
            arrived.insert(key);
            continue;
        }
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            found = byKey.emplace(key, out.size()).first;
            out.push_back(CombinedShortfall());
            out.back().gribfile = f.gribfile;
        }
        out[found->second].missing.push_back(i);
    }
    for (const auto& entry : byKey)
        out[entry.second].rebuilt = arrived.count(entry.first) != 0;
    return out;
}

wxArrayString CPostProcess::IncompleteCombinedFiles(const CActiveFileList& files)
{
    wxArrayString out;
    for (const CombinedShortfall& shortfall : CombinedShortfalls(files))
        out.Add(shortfall.gribfile);
    return out;
}

wxArrayString CPostProcess::PostProcess(CActiveFileList& files, bool runPrograms, wxString* noViewer)
{
    // Lives until the function returns, so every viewer-less type met below ends in one sentence
    // in `noViewer` (or the log).
    const TypesWithoutViewer told(noViewer);
    // A combined file is built afresh from the GRIB files that arrived now;
    // an older copy of one that did not arrive must not pass for new data.
    const wxArrayString incomplete = IncompleteCombinedFiles(files);

    // Sort (stable: files of one extension keep their order), in the order
    // of SortAscendingExt: files without an extension first, then by
    // extension. A transfer has few extensions among many files, so each
    // file gets the place of its extension among the distinct ones and the
    // files are counted into their places (no comparison of two files); the
    // entries are moved into their places, never copied.
    const size_t count = files.GetCount();
    // Marks a file whose path has no dot; files that did not arrive have an empty path and so land
    // first.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> kind(count, kNone);           // index into `distinct`; kNone: no extension
    std::vector<std::wstring_view> distinct;
    std::unordered_map<std::wstring_view, size_t> kindOf;
    for (size_t i = 0; i < count; ++i) {
        const wxString& path = files.Item(i).LocalPath;
        // The views point into the entries' strings without copying; they are used only before
        // Permute moves the entries.
        static_assert(std::is_same<wxStringCharType, wchar_t>::value, "texts are read in place");
        const std::wstring_view text(path.wx_str(), path.length());
        const size_t dot = text.rfind(L'.');
        if (dot == std::wstring_view::npos)
            continue;
        const std::wstring_view extension = text.substr(dot);
        // Files of one batch mostly share their extension.
        if (i > 0 && kind[i - 1] != kNone && distinct[kind[i - 1]] == extension) {
            kind[i] = kind[i - 1];
            continue;
        }
        const auto known = kindOf.emplace(extension, distinct.size());
        if (known.second)
            distinct.push_back(extension);
        kind[i] = known.first->second;
    }
    // Key 0: no extension; 1 + the extension's rank in ascending order.
    std::vector<size_t> byRank(distinct.size());
    std::iota(byRank.begin(), byRank.end(), size_t(0));
    std::sort(byRank.begin(), byRank.end(), [&](size_t a, size_t b) { return distinct[a] < distinct[b]; });
    std::vector<size_t> keyOf(distinct.size());
    for (size_t rank = 0; rank < byRank.size(); ++rank)
        keyOf[byRank[rank]] = rank + 1;
    // A counting sort over the keys. For [a.txt, b.grb, c, d.txt] the keys are 2, 1, 0, 2 and the
    // counts become [0,1,1,2]; the sums [0,1,2,4] are each key's first place. Placing the files
    // gives order [2,1,0,3], which is c, b.grb, a.txt, d.txt.
    std::vector<size_t> next(distinct.size() + 2, 0);   // first place of each key, once summed
    for (size_t i = 0; i < count; ++i)
        ++next[(kind[i] == kNone ? 0 : keyOf[kind[i]]) + 1];
    for (size_t key = 1; key < next.size(); ++key)
        next[key] += next[key - 1];
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[next[kind[i] == kNone ? 0 : keyOf[kind[i]]]++] = i;
    // order[k] is the index of the file that goes to place k.
    files.files.Permute(order);

    const wxString gribViewer = tw::GetIsobarionPath();
    const wxString chartViewer = tw::GetWSPath();
    bool gribViewerStarted = false;
    bool chartViewerStarted = false;
    // Combined file -> the first active file appended to it in this run.
    std::map<wxString, CActiveFile> combined;

    for (size_t i = 0; i < files.GetCount(); ++i) {
        const CActiveFile& f = files.Item(i);
        if (f.LocalPath.empty())
            continue;   // did not arrive in this transfer
        // The first file of each combined file in this run starts it anew and later ones append. A
        // first file whose append fails is not recorded, so the next file starts anew.
        if (f.bCombineGribs) {
            const wxString key = CombinedKey(f.gribfile);
            const bool first = combined.find(key) == combined.end();
            if (ConcatGrib(f, first) && first)
                combined.emplace(key, f);
        }
        // GRIB files that go into a combined file are skipped even when their append failed; the
        // viewer opens the combined file instead.
        if (!runPrograms || f.runstat == 0 || (f.bCombineGribs && isGrib(f)))
            continue;
        // Each viewer is started once per run, empty, before the first file it will show; at most
        // one of the two is started for one file.
        if (!gribViewerStarted && f.runwexpg && isGrib(f) && Exists(gribViewer)) {
            RunApp(gribViewer, 1, wxString(), wxString());
            gribViewerStarted = true;
        } else if (!chartViewerStarted && f.runstat == 4 && (isImage(f) || isText(f)) && Exists(chartViewer)) {
            RunApp(chartViewer, 1, wxString(), wxString());
            chartViewerStarted = true;
        }
        RunIt(f.application, f.runstat, f.runwexpg, f.args, f.folder, f.LocalPath);
    }

    // Covers only combined files built afresh in this run. RunIt checks that the combined path
    // exists and sends it to the GRIB viewer when its first file set `runwexpg`.
    for (const auto& entry : combined) {
        const CActiveFile& copy = entry.second;
        if (!runPrograms || copy.runstat == 0)
            continue;
        if (!gribViewerStarted && copy.runwexpg && Exists(gribViewer)) {
            RunApp(gribViewer, 1, wxString(), wxString());
            gribViewerStarted = true;
        }
        RunIt(copy.application, copy.runstat, copy.runwexpg, copy.args, copy.folder, copy.gribfile);
    }
    // The combined files that lack some GRIB file, as found before anything was appended.
    return incomplete;
}
