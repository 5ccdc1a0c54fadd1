/*
 * Holds one transfer's list of files with its totals, a default position, and the per-file outcome
 * that a transfer thread writes while other code reads it: size, error, placed path, kept or not,
 * and why a file was never asked for. Outcome methods lock m_lock, ignore an index past the end,
 * and rebuild texts through wc_str. Add, Clear and the default position take no lock.
 * m_leftOutChanges counts changes to what is left out, so a reader can compare GetLeftOut's
 * `changes` with an earlier one. Placed paths collect until TakePlacedPaths hands them over, and
 * ClearPlaced resets a transfer's outcome but keeps the entries.
 */
#include "model/FileList.h"

#include <cstdint>

#include "core/Numbers.h"

void FileInfoArray::RemoveRange(size_t start, size_t count)
{
    const size_t n = GetCount();
    if (start >= n)
        return;
    // Clamps the end to the array, so a count past it cannot overflow start + count. With n = 10,
    // start = 7 and count = 5, 5 > 3 gives stop = 10, and indices 9, 8 and 7 go.
    size_t stop = (count > n - start) ? n : start + count;
    // Remove from the back so the indices in front stay put.
    while (stop > start)
        RemoveAt(--stop);
}

CFileList::CFileList() = default;

// The fields that are guarded by a lock are read through other's getters, which lock other's
// mutex. This list keeps its own m_lock.
CFileList::CFileList(const CFileList& other)
    : files(other.files),
      compressedSize(other.compressedSize),
      rawSize(other.rawSize),
      price(other.price),
      xferMode(other.xferMode),
      m_positionSet(other.m_positionSet),
      m_lat(other.m_lat),
      m_lon(other.m_lon),
      m_width(other.m_width),
      m_notRequested(other.GetNotRequested()),
      m_cutShort(other.GetCutShortBecause()),
      m_placedPaths(other.m_placedPaths),
      m_leftOutChanges(other.LeftOutChanges())
{
}

CFileList& CFileList::operator=(const CFileList& other)
{
    if (this != &other) {
        files = other.files;
        compressedSize = other.compressedSize;
        rawSize = other.rawSize;
        price = other.price;
        xferMode = other.xferMode;
        m_positionSet = other.m_positionSet;
        m_lat = other.m_lat;
        m_lon = other.m_lon;
        m_width = other.m_width;
        m_notRequested = other.GetNotRequested();
        m_cutShort = other.GetCutShortBecause();
        m_placedPaths = other.m_placedPaths;
        ++m_leftOutChanges;   // other entries: a reader looks again
    }
    return *this;
}

CFileList::~CFileList() = default;

void CFileList::Clear()
{
    files.Empty();
    compressedSize = 0;
    rawSize = 0;
    price = 0.0;
    xferMode = -1;
    m_positionSet = false;
    m_notRequested = NotRequested::None;
    m_cutShort.clear();
    m_placedPaths.Clear();
    ++m_leftOutChanges;
}

void CFileList::Add(const wxString& serverPath, const wxString& tmpPath, const wxString& finalPath,
                    const wxString& fileName, const wxString& compression, const wxString& price,
                    bool interactive, float width, float lat, float lon)
{
    FileInfo entry;
    entry.serverPath = serverPath;
    entry.tmpPath = tmpPath;
    entry.finalPath = finalPath;
    entry.fileName = fileName;
    entry.compression = compression;
    entry.price = price;
    entry.interactive = interactive;
    entry.width = width;
    entry.lat = lat;
    entry.lon = lon;
    files.Add(std::move(entry));
}

// The sum is unsigned, so it wraps modulo 2^32 instead of overflowing. A total above 2147483647
// then comes back negative through the int32 cast.
int CFileList::GetDataSize() const
{
    wxMutexLocker lock(m_lock);
    std::uint32_t sum = 0;
    for (const FileInfo& f : files)
        sum += f.size;
    return static_cast<int>(static_cast<std::int32_t>(sum));
}

void CFileList::SetDefaultPosition(double lat, double lon, int width)
{
    m_lat = lat;
    m_lon = lon;
    m_width = width;
    m_positionSet = true;
}

// When no position was set, the outputs keep whatever the caller passed in.
bool CFileList::GetDefaultPosition(double& lat, double& lon, int& width) const
{
    if (!m_positionSet)
        return false;
    lat = m_lat;
    lon = m_lon;
    width = m_width;
    return true;
}

bool CFileList::HasDefaultPosition() const
{
    return m_positionSet;
}

void CFileList::SetFileSize(size_t index, wxUint32 size)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount())
        files.Item(index).size = size;
}

wxUint32 CFileList::GetFileSize(size_t index) const
{
    wxMutexLocker lock(m_lock);
    return index < files.GetCount() ? files.Item(index).size : 0;
}

void CFileList::SetFileError(size_t index, const wxString& error)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount()) {
        // A deep copy, so that the text shares no buffer with the caller's
        // thread. A NUL (a name from the server may hold one) is written as
        // "\0": every reader gets the whole text, also one that takes it as
        // a C string.
        wxString copy;
        copy.reserve(error.length());
        for (wxUniChar c : error) {
            if (c.GetValue() == 0)
                copy += wxS("\\0");
            else
                copy += c;
        }
        files.Item(index).error = copy;
    }
}

wxString CFileList::GetFileError(size_t index) const
{
    wxMutexLocker lock(m_lock);
    // An index past the end gives the empty text, which is the same answer as for an entry with no
    // error.
    return index < files.GetCount() ? wxString(files.Item(index).error.wc_str()) : wxString();
}

void CFileList::SetFilePlaced(size_t index, const wxString& finalPath)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount()) {
        FileInfo& entry = files.Item(index);
        entry.finalPath = wxString(finalPath.wc_str());
        // Each entry adds its path to m_placedPaths only once. After SetFilePlaced(2, "a") and
        // then SetFilePlaced(2, "b"), the entry holds "b" but the list still holds only "a".
        if (!entry.placed)
            m_placedPaths.Add(entry.finalPath);
        entry.placed = true;
    }
}

bool CFileList::IsFilePlaced(size_t index, wxString* finalPath) const
{
    wxMutexLocker lock(m_lock);
    if (index >= files.GetCount() || !files.Item(index).placed)
        return false;
    if (finalPath)
        *finalPath = wxString(files.Item(index).finalPath.wc_str());
    return true;
}

void CFileList::SetFinalPath(size_t index, const wxString& finalPath)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount())
        files.Item(index).finalPath = wxString(finalPath.wc_str());
}

void CFileList::SetFileKept(size_t index)
{
    // Kept, part kept and the reasons all stay until ClearPlaced resets them.
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount())
        files.Item(index).kept = true;
}

void CFileList::SetFileNotKept(size_t index, const wxString& why)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount()) {
        files.Item(index).kept = false;
        files.Item(index).notKept = wxString(why.wc_str());
    }
}

void CFileList::SetFilePartKept(size_t index)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount())
        files.Item(index).partKept = true;
}

void CFileList::SetFileNotAsked(size_t index, const wxString& why, int error)
{
    wxMutexLocker lock(m_lock);
    if (index < files.GetCount()) {
        files.Item(index).notAsked = wxString(why.wc_str());
        files.Item(index).notAskedError = error;
        // Nothing of it comes: a size from an earlier transfer of the list
        // must not count in this one's total.
        files.Item(index).size = 0;
        ++m_leftOutChanges;
    }
}

CFileList::LeftOut CFileList::GetLeftOut() const
{
    wxMutexLocker lock(m_lock);
    LeftOut out;
    out.changes = m_leftOutChanges;
    // A list that was not requested counts as wholly left out, with its totals as they stand,
    // whatever each entry says.
    if (m_notRequested != NotRequested::None) {
        // Nothing was asked for: nothing of the list costs or comes.
        out.price = price;
        out.compressedKb = compressedSize;
        out.rawKb = rawSize;
        return out;
    }
    for (const FileInfo& f : files) {
        if (f.notAsked.empty())
            continue;
        // Price is read from text by its leading number. Two entries not asked for, priced "1.5"
        // and "2", add up to 3.5.
        out.price += tw::LeadingDouble(f.price);
        out.compressedKb += f.compressedKb;
        out.rawKb += f.rawKb;
    }
    return out;
}

unsigned CFileList::LeftOutChanges() const
{
    wxMutexLocker lock(m_lock);
    return m_leftOutChanges;
}

void CFileList::ClearPlaced()
{
    wxMutexLocker lock(m_lock);
    // finalPath and size stay, so a later transfer of the same list starts with its targets known.
    for (size_t i = 0; i < files.GetCount(); ++i) {
        files.Item(i).placed = false;
        files.Item(i).kept = false;
        files.Item(i).partKept = false;
        files.Item(i).notKept.clear();
        files.Item(i).notAsked.clear();
        files.Item(i).notAskedError = 0;
    }
    m_notRequested = NotRequested::None;
    m_cutShort.clear();
    m_placedPaths.Clear();
    ++m_leftOutChanges;
}

void CFileList::SetNotRequested(NotRequested why)
{
    wxMutexLocker lock(m_lock);
    // Setting the same reason twice leaves the counter alone, so readers are not sent to look
    // again for nothing.
    if (m_notRequested != why)
        ++m_leftOutChanges;
    m_notRequested = why;
}

NotRequested CFileList::GetNotRequested() const
{
    wxMutexLocker lock(m_lock);
    return m_notRequested;
}

void CFileList::SetCutShortBecause(const wxString& why)
{
    wxMutexLocker lock(m_lock);
    m_cutShort = wxString(why.wc_str());
}

wxString CFileList::GetCutShortBecause() const
{
    wxMutexLocker lock(m_lock);
    return wxString(m_cutShort.wc_str());
}

void CFileList::TakePlacedPaths(wxArrayString& paths)
{
    wxMutexLocker lock(m_lock);
    // The swap hands over the gathered paths. Whatever the caller's array held is then cleared
    // here, so each path is taken only once.
    paths.swap(m_placedPaths);
    m_placedPaths.Clear();
}
