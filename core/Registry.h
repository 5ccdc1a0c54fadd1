// The settings store: the per-user settings file, the read-only defaults file
// that fixes the installation's edition, and CRegistry, a snapshot of the
// account, connection and miscellaneous settings.
//
// Where the files live:
//   user settings   $XDG_CONFIG_HOME/Tidewright.conf (~/.config/Tidewright.conf
//                   when XDG_CONFIG_HOME is not set), mode 0600 because it holds
//                   the service password; the toolkit's system-wide
//                   /etc/Tidewright.conf is read underneath it.
//   defaults        <resources folder>/Tidewright.conf, group Default (read only).
//
// Threads: the settings file is used from the main thread and from workers.
// Every open, read, write and close of it happens while CRegistry::ConfigLock()
// is held. Code that needs the user file directly opens it through CUserConfig,
// which takes that lock for its whole lifetime, so no writer loses another's
// group and no reader sees a half-written file.
//
// A write that cannot reach the file (a full disk, a file or folder that may
// not be written) loses its change; the file keeps what it held. Nothing here
// throws or shows a box: each such write is handed to the failure teller at
// the end of this file, which tells it in plain words, once per command.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/string.h>

class wxFileConfig;
class wxSQLite3Database;

// Editions of the installation (Default/evt) and of the last run (Misc/evp).
// Values other than these can appear in a file and are kept as they are.
enum t_evtype : long {
    EVT_NONE = 0,
    EVT_STANDARD = 1000,
    EVT_RACE = 2002,
    EVT_TOURNAMENT = 3003
};

// The account record.
struct t_GatewayInfo {
    wxString username;      // Gateway/username
    wxString password;      // Gateway/password
    wxString gateway;       // Gateway/gateway
    wxString autodialhost;  // Gateway/autodialhost
};

// The connection record; the default connection's name is its only member in use.
struct t_DUNInfo {
    wxString connection;    // Connection/connection
};

namespace tw {

// What CUserConfig::StoreWith did.
struct PairedStore {
    enum Result {
        Stored,            // both
        SettingsRefused,   // neither: the settings file could not be written
        NotPutInPlace      // the database only: the settings file kept what it held
    };
    Result result = Stored;
    int error = 0;         // the system's error number when not Stored
    // NotPutInPlace: the settings file's new text is still beside it (it
    // could not be removed either). It takes its place as soon as it can:
    // when the file is next opened (no other write replaces it before), or
    // at the next start.
    bool completedLater = false;
};

} // namespace tw

// The user settings file, opened for the lifetime of the object with the
// process-wide configuration lock held. Values are read and written with the
// typed helpers below: numbers are written and read as core/Numbers.h says
// (a value is one whole number), doubles keep six significant digits, and a
// value that cannot be parsed reads as the default.
// The destructor writes the file back when anything changed and releases the
// lock. Do not keep one open across a modal dialog or a long wait.
// The file is written whole beside its name (<file>.tmp; <file>.new when
// something other than a file, or a file that may not be removed, is in the
// way at the first and nothing is at the second), in a file made afresh
// there (whatever file was at that name is removed, never written through),
// and put in its place once it is on disk (mode 0600); a write
// that fails leaves the file as it was and is told to the failure teller
// (tw::SettingsWriteFailure); the change is then lost, never written again
// by this object. While a stored change waits beside the file for its name
// (tw::WaitingChange::Stored), what is read is that change's text: it is
// what the user stored.
class CUserConfig
{
public:
    CUserConfig();
    ~CUserConfig();
    CUserConfig(const CUserConfig&) = delete;
    CUserConfig& operator=(const CUserConfig&) = delete;

    // The toolkit's object, for reading: a change made through it is not
    // seen by Flush.
    wxFileConfig& File() { return *m_config; }
    wxFileConfig* operator->() { return m_config.get(); }

    bool Has(const wxString& key) const;
    wxString ReadText(const wxString& key, const wxString& def = wxString()) const;
    long ReadLong(const wxString& key, long def) const;
    int ReadInt(const wxString& key, int def) const;
    bool ReadBool(const wxString& key, bool def) const;
    double ReadDouble(const wxString& key, double def) const;

    void WriteText(const wxString& key, const wxString& value);
    void WriteLong(const wxString& key, long value);
    void WriteInt(const wxString& key, int value) { WriteLong(key, value); }
    void WriteBool(const wxString& key, bool value);
    void WriteDouble(const wxString& key, double value);
    bool DeleteEntry(const wxString& key);

    // Writes pending changes now (the destructor does it too); false when
    // they could not be written (and are lost).
    bool Flush();

    // Stores this file as it now reads and what `store` runs on `db` together
    // or not at all, also when the program is killed at any moment:
    //  1. the whole file, ending with a line that names this change, is
    //     written beside it (<file>.new) and put on disk with its folder;
    //  2. `store` runs in one transaction of `db` (it may open transactions
    //     of its own: they become part of this one), which also records the
    //     change's number (the database's user_version), and is committed;
    //  3. the file beside takes the file's name.
    // A start that finds the file beside a committed change completes it
    // (CInit::CompleteSettingsChange).
    // A refused write in 1 stores nothing and is told to the failure teller
    // (within a SettingsCommand, in the command's one box). A database
    // failure in 2 stores nothing and propagates (wxSQLite3Exception). `db`
    // must not be inside a transaction. While an earlier change still waits
    // beside the file, nothing is written and the store is refused as that
    // change's rename was (one that could not be checked or read: saying
    // so, and what ends it). So is a change whose step 3 can be seen to
    // fail before anything is stored: a folder at the file's name, or a
    // file the system holds fast (immutable or append-only). Something
    // other than a file at the name beside (a folder, a link, a pipe, a
    // socket, a device file) is never written through or waited on: the
    // store is refused, naming it and saying to remove it. A plain file
    // there that holds no change waiting (one not this program's, or a
    // second name of another file) is removed and the file made afresh,
    // never written through; one that may not be removed is named the same
    // way.
    tw::PairedStore StoreWith(wxSQLite3Database& db, const std::function<void()>& store);

private:
    std::lock_guard<std::recursive_mutex> m_lock;
    wxString m_path;
    bool m_waitingText = false;   // read from a stored change waiting beside the file
    std::unique_ptr<wxFileConfig> m_config;
    bool m_changed = false;   // written to since the last Flush

    // The whole file as it now reads (without a change's line) into `bytes`;
    // 0 or the error number.
    int Text(std::string& bytes);
};

class CRegistry
{
public:
    CRegistry();
    virtual ~CRegistry();

    // The one lock around every use of the settings file (recursive).
    static std::recursive_mutex& ConfigLock();
    // Full path of the user settings file and of the read-only defaults file.
    static wxString UserFileName();
    static wxString DefaultsFileName();

    void Create();
    void GetLegacySettings(wxFileConfig& config);

    void WriteGatewayInfo();
    void WriteDUNInfo();
    void WriteMISCInfo();
    void WriteInfo();
    // The same groups into a file the caller has open (and writes).
    void WriteGatewayInfo(CUserConfig& file) const;
    void WriteDUNInfo(CUserConfig& file) const;
    void WriteMISCInfo(CUserConfig& file) const;
    void WriteInfo(CUserConfig& file) const;

    int GetTransferRate();
    void SetTransferRate(long rate);

    bool IsNetwork() const;
    bool IsAutoDialer() const { return !IsNetwork(); }

    bool CacheLoginValues();
    bool RestoreLoginValues();
    bool ClearLoginValues();

    // The gateway used when the user has chosen none.
    static const wxString kDefaultGateway;
    // Connection/connection for a direct network connection.
    static const wxString kNetworkConnection;

    // --- the snapshot (members in the order of the file's groups)
    t_GatewayInfo m_gatewayInfo;
    int m_gatewayPort = 0;          // Gateway/port
    int m_autodialPort = 0;         // Gateway/autodialport
    int m_connectionTimeout = 0;    // Gateway/connection_timeout, seconds
    int m_xferTimeout = 0;          // Gateway/xfer_timeout, seconds
    bool m_autodialLogin = false;   // Gateway/autodiallogin

    t_DUNInfo m_dunInfo;

    wxString m_units;               // Misc/units
    wxString m_readme;              // Misc/readme
    wxString m_xferRate;            // Misc/xfer_rate, "network dialer"
    wxString m_eventName;           // Default/evn

    long m_evType = EVT_NONE;       // Default/evt, edition of this installation
    long m_evPrevious = EVT_NONE;   // Misc/evp, edition of the last run
    int m_speed = 0;                // Misc/speed
    int m_course = 0;               // Misc/course
    int m_mapOffset = 0;            // Misc/mapoffset
    bool m_archive = false;         // Misc/archive

private:
    void ReadRatePair(long* network, long* dialer) const;
};

namespace tw {

// A write of the user settings file that did not reach it.
struct SettingsWriteFailure {
    wxString path;   // the settings file
    int error = 0;   // the system's error number
    // What stood in the way, in words, where the error alone would not
    // name it: something other than a file at a name the settings are
    // written under first ("a pipe is in the way at <file>.new, ..."), a
    // file there that may not be removed, or a file waiting there that could
    // not be checked or read. Empty otherwise.
    wxString reason;
};

// What the user is told of it, naming the file and the reason in words:
// "The settings could not be saved to <path>: the disk is full. ..."
wxString SettingsWriteFailureText(const SettingsWriteFailure& failure);
// What the log keeps: the file and the system's own words for the error.
wxString SettingsWriteFailureLogLine(const SettingsWriteFailure& failure);

// Telling failed writes. Every failed write is logged; the user is told in
// one box per command: the failed writes of one turn of the event loop (or
// of one SettingsCommand) are told together, once the turn (the command) is
// over. Outside a SettingsCommand a failure told before, whose file has not
// been written since, is logged only (writes made without a user's command,
// such as each GPS fix, tell it once). On the main thread.
//
// The teller gets the lines for the log file and the text of the one box
// (empty: nothing to show). Without a teller both are logged as errors.
using SettingsFailureTeller = std::function<void(const std::vector<wxString>& logLines, const wxString& box)>;
// Returns the teller that was in place.
SettingsFailureTeller SetSettingsFailureTeller(SettingsFailureTeller teller);

// One command of the user that writes settings (main thread): its failed
// writes are told together in one box when the outermost SettingsCommand
// ends, also when the same failure was told before.
class SettingsCommand
{
public:
    SettingsCommand();
    ~SettingsCommand();
    SettingsCommand(const SettingsCommand&) = delete;
    SettingsCommand& operator=(const SettingsCommand&) = delete;
};

// The reason a write of the settings file failed, in words ("the disk is
// full").
wxString SettingsWriteReason(int error);

// The number of the change (CUserConfig::StoreWith) that the whole text of
// a file beside the settings file names in its last line; 0 when it names
// none or was not written to its end. CInit::CompleteSettingsChange reads it.
long SettingsChangeNumber(const std::string& text);

// What a start finds at the name a change of the settings waits under
// (<file>.new, CUserConfig::StoreWith) before the settings are read.
enum class SettingsBeside {
    None,         // nothing
    Read,         // a plain file, read whole into the text: a change of this program's when its
                  // last line names one (SettingsChangeNumber)
    Foreign,      // a plain file larger than any settings text: no change of this program's
    Unreadable,   // a plain file that could not be read (`error`): whether it is a change cannot be told
    NotAFile      // something else (a socket, a device file, a pipe, a folder, a link): never read or waited on
};
SettingsBeside ReadSettingsBeside(const wxString& path, std::string& text, int& error);

// What waits beside the settings file for the rest of the run: a change
// stored with the marine-zones database (CUserConfig::StoreWith) whose
// settings have not taken the file's name, or a file there that may be one.
enum class WaitingChange {
    None,
    // Its database part is stored and its settings could not take their
    // name (`error`): the settings read are its own, no other write
    // replaces the file, and the next CUserConfig opened puts it in place
    // when it can (as after a StoreWith whose rename was refused).
    Stored,
    // Whether its database part is stored could not be checked (the
    // database could not be read): the file is read as it is, and every
    // write of it is refused, saying so, until a start settles the change
    // (CInit::CompleteSettingsChange).
    Unchecked,
    // The file beside could not be read (`error`), so whether it is a
    // change at all cannot be told: as Unchecked, the words saying what
    // ends it (the file made readable before a start, or removed).
    Unreadable
};
// Either of the last two ends in the run as soon as nothing is left at the
// name beside (the user removed it): the next write goes ahead.
// Says what waits beside `path` (CInit::CompleteSettingsChange; StoreWith
// says it of its own change).
void SetWaitingChange(const wxString& path, WaitingChange what, int error = 0);
WaitingChange WaitingChangeOf(const wxString& path);

// Tests stop a StoreWith at its steps as a kill would: called with
// "written beside", "database changed", "database committed" and
// "put in place". Unset in the program.
using SettingsChangeStepHook = std::function<void(const char* step)>;
void SetSettingsChangeStepHook(SettingsChangeStepHook hook);

// Tells at once the failed writes not told yet, as a turn of the loop would
// (main thread): for the close, after which the loop does not run again. A
// failure told before, whose file has not been written since, is logged only.
void TellSettingsFailures();

} // namespace tw
