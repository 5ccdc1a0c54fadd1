/*
 * Builds the reply to the update query from an UpdateOffer, and reads a peer's whole input until
 * it closes. Apply is called once per fault key to fill the offer before UpdateReply reads it. Any
 * size left unset is taken from the matching file under the served root.
 */
#include "updates.h"

#include <cerrno>
#include <cstdlib>

#include <sys/socket.h>
#include <sys/stat.h>

namespace sim {

const char* const kServiceNote =
    "Service notes\n"
    "\n"
    "- This gateway is a stand-in for tests and demonstrations. The files it serves are samples made on this "
    "computer, not real forecasts or observations.\n"
    "- Each download is charged to the account at the price the catalogue shows; the transfer window shows a "
    "Low Balance Notice once the balance runs low.\n";

namespace {

std::string SizeOf(const std::string& path)
{
    struct stat st {};
    // A missing path and a non-regular file both give "0", so the size token is never empty.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "0";
    return std::to_string(static_cast<long long>(st.st_size));
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only "\n" and "\0" are escapes. Any other backslash, including a trailing one, is copied
        // as is.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '0')) {
            out += text[i + 1] == 'n' ? '\n' : '\0';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool UpdateOffer::Apply(const std::string& key, const std::string& value)
{
    if (key == "update-zir") zir = value;
    else if (key == "update-mz") mz = value;
    else if (key == "update-zirsz") zirSize = value;
    else if (key == "update-mzsz") mzSize = value;
    else if (key == "update-line") line = value;
    else if (key == "update-notes") notes = Unescape(value);
    else if (key == "update-count") count = std::atoll(value.c_str());
    else if (key == "update-stall") stall = true;
    else return false;
    return true;
}

std::string UpdateReply(const UpdateOffer& offer, const std::string& root, const std::string& readme)
{
    // A non-empty line replaces the whole token line, so no file sizes are looked up.
    std::string first = offer.line;
    if (first.empty()) {
        const std::string zirSize = offer.zirSize.empty() ? SizeOf(root + "/zir.db.bz2") : offer.zirSize;
        const std::string mzSize = offer.mzSize.empty() ? SizeOf(root + "/MarineZones.db.bz2") : offer.mzSize;
        first = "--zir=" + offer.zir + " --oexsz=" + zirSize + " --mz=" + offer.mz + " --mzsz=" + mzSize;
    }
    // The default of -1 means the real byte count. NULs made by "\0" count too: "a\0b" gives 3.
    const long long count = offer.count >= 0 ? offer.count : static_cast<long long>(offer.notes.size());
    return first + "\r\n" + readme + " " + std::to_string(count) + "\r\n" + "Notes follow\r\n" + offer.notes;
}

std::string ReadUntilClosed(int fd)
{
    std::string all;
    char buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 means the peer closed; any error other than EINTR also ends the read,
        // keeping what arrived.
        if (n <= 0)
            break;
        all.append(buf, static_cast<size_t>(n));
    }
    return all;
}

} // namespace sim
