/*
 * Holds preferences in two maps, strings_ and ints_, filled from one JSON file at construction and
 * written out whole by each save. Load sorts the file's entries into those maps or into kept_,
 * which carries what cannot be offered as raw JSON text for Save to put back. writable_ ties the
 * two together: Load clears it when the file at the path must stay untouched, and Save then
 * refuses to write, so later changes last only as long as the object.
 */
#include "platform/core/Prefs.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"

namespace Skerrow {
namespace fs = std::filesystem;

// An environment variable that is set but empty counts as unset. With neither variable usable the
// path is relative, so it depends on the working directory.
fs::path Prefs::DefaultPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return fs::path(xdg) / "skerrow" / "prefs.json";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "skerrow" / "prefs.json";
    return fs::path(".skerrow") / "prefs.json";
}

Prefs::Prefs(Runtime&) : Prefs(DefaultPath()) {}

Prefs::Prefs(fs::path file) : path_(std::move(file)) {
    Load();
}

namespace {
// What stands at the path, for a message, when it is not a regular file.
std::string KindOf(const fs::file_status& st) {
    switch (st.type()) {
    case fs::file_type::directory:
        return "a directory";
    case fs::file_type::fifo:
        return "a pipe";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    default:
        return "not a regular file";
    }
}

// A name for setting a corrupt file aside that no earlier one holds, also within one second.
fs::path AsideName(const fs::path& file) {
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    fs::path base = file;
    base += ".corrupt-" + std::to_string(stamp);
    fs::path aside = base;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as a taken name. This
    // matters because a rename replaces an existing file. With the base name and "-1" both taken,
    // the loop ends on "-2".
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) {
        aside = base;
        aside += "-" + std::to_string(n);
    }
    return aside;
}
} // namespace

void Prefs::Load() {
    std::error_code ec;
    const fs::file_status st = fs::status(path_, ec);
    // With no file yet the maps stay empty and writable_ stays true, so the first save creates the
    // file.
    if (!fs::exists(st)) return;
    // Something that is not a file stands where the file should be: it is not ours to move.
    if (!fs::is_regular_file(st)) {
        writable_ = false;
        Log::Error("preferences file " + path_.string() + " is " + KindOf(st) +
                   "; leaving it alone and keeping preferences in memory only");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::stringstream buf;
    if (in) buf << in.rdbuf();
    if (!in || !buf) {
        // A valid file we may not read (permissions) is still the player's: never replace it.
        writable_ = false;
        Log::Error("preferences file " + path_.string() + " cannot be read (" + std::strerror(errno) +
                   "); leaving it alone and keeping preferences in memory only");
        return;
    }
    std::string problem;
    try {
        // Entries the store cannot offer are kept and written back as JSON, which recurses once per
        // level: a file may not nest deeper than the game's data files.
        constexpr int kMaxDepth = 256;
        // The outermost value has depth 0, so 256 nested levels pass and the 257th throws. The
        // throw leaves parse and lands in the catch below, which treats the file as corrupt.
        const auto limitDepth = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
            using Event = nlohmann::json::parse_event_t;
            if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxDepth)
                throw std::runtime_error("nested too deeply");
            return true;
        };
        const auto j = nlohmann::json::parse(buf.str(), limitDepth);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        if (j.contains("version")) {
            // is_number_integer is also true for unsigned values, so the signed branch excludes
            // them and each value is compared in its own type. A version of 1.0 is a
            // floating-point number and is refused; a file without a version is accepted.
            const auto& v = j["version"];
            // Compared before any narrowing, so a huge number cannot wrap into a known version.
            const bool known = (v.is_number_unsigned() && v.get<uint64_t>() <= kFormatVersion) ||
                               (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() >= 0 &&
                                v.get<int64_t>() <= kFormatVersion);
            if (!known) throw std::runtime_error("unknown format version " + v.dump());
        }
        if (j.contains("strings") && !j["strings"].is_object())
            throw std::runtime_error("\"strings\" is not an object");
        if (j.contains("ints") && !j["ints"].is_object())
            throw std::runtime_error("\"ints\" is not an object");
        if (j.contains("strings"))
            for (auto& [k, v] : j.at("strings").items()) {
                if (v.is_string())
                    strings_[k] = v.get<std::string>();
                else
                    kept_["strings"][k] = v.dump();
            }
        if (j.contains("ints"))
            for (auto& [k, v] : j.at("ints").items()) {
                // 2147483647 fits and is offered; 2147483648 is one past INT_MAX and goes to
                // kept_. So does 2.0, which JSON parsing stores as a floating-point number.
                const bool fits =
                    (v.is_number_unsigned() && v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)) ||
                    (v.is_number_integer() && !v.is_number_unsigned() && v.get<int64_t>() >= INT_MIN &&
                     v.get<int64_t>() <= INT_MAX);
                if (fits) {
                    ints_[k] = static_cast<int>(v.get<int64_t>());
                } else {
                    // Kept as stored and written back, but not offered: the game uses its default.
                    kept_["ints"][k] = v.dump();
                    Log::Warning("preferences file " + path_.string() + ": \"" + k + "\" holds " + v.dump() +
                                 (v.is_number_integer() ? ", which is out of range"
                                                        : ", which is not a whole number") +
                                 "; using the default");
                }
            }
        // Everything after the try block is therefore reached only through the catch, with problem
        // filled in.
        return;
    } catch (const std::exception& e) {
        problem = std::string("is corrupt (") + e.what() + ")";
        // The error may come after some entries were stored, so all three maps are emptied to
        // start from defaults and not from half a file.
        strings_.clear();
        ints_.clear();
        kept_.clear();
    }
    const fs::path aside = AsideName(path_);
    // After a successful rename writable_ is still true and the path is free, so the next save
    // writes a new file there. When the rename fails, clearing writable_ is what keeps Save from
    // replacing the old one.
    fs::rename(path_, aside, ec);
    if (ec) {
        writable_ = false;
        Log::Error("preferences file " + path_.string() + " " + problem + " and could not be moved aside (" +
                   ec.message() + "); using defaults and leaving the file untouched");
    } else {
        Log::Warning("preferences file " + path_.string() + " " + problem + "; kept as " + aside.string() +
                     ", using defaults");
    }
}

// Looks only in strings_: a key held as an integer, or set aside in kept_, gives the fallback.
std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? std::string(fallback) : it->second;
}
int Prefs::GetInt(std::string_view key, int fallback) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? fallback : it->second;
}
// Entries in kept_ do not count, which matches the getters: they would return the fallback for
// them.
bool Prefs::HasKey(std::string_view key) const {
    return strings_.contains(key) || ints_.contains(key);
}
// Drops the key from the kept entries of both sections. Without this a deleted key would return
// with the next save, and a value set as a string could leave a stale kept entry under "ints".
void Prefs::Forget(std::string_view key) {
    for (auto& [section, entries] : kept_)
        if (auto it = entries.find(key); it != entries.end()) entries.erase(it);
}
// Touches strings_ only: an integer under the same key stays, as the two maps are separate
// namespaces.
void Prefs::SetString(std::string_view key, std::string_view value) {
    Forget(key);
    strings_[std::string(key)] = std::string(value);
    Save();
}
void Prefs::SetInt(std::string_view key, int value) {
    Forget(key);
    ints_[std::string(key)] = value;
    Save();
}
// Removes the key from both maps and from kept_, and saves even when nothing was found.
void Prefs::DeleteKey(std::string_view key) {
    if (auto it = strings_.find(key); it != strings_.end()) strings_.erase(it);
    if (auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
    Forget(key);
    Save();
}
void Prefs::DeleteAll() {
    strings_.clear();
    ints_.clear();
    kept_.clear();
    Save();
}

bool Prefs::SetValues(const std::map<std::string, std::string>& strings,
                      const std::map<std::string, int>& ints) {
    // Starting from dirty_ makes a call with unchanged values retry an earlier save that failed.
    bool changed = dirty_;
    for (const auto& [k, v] : strings) {
        auto it = strings_.find(k);
        if (it == strings_.end() || it->second != v) changed = true;
        strings_[k] = v;
    }
    for (const auto& [k, v] : ints) {
        auto it = ints_.find(k);
        if (it == ints_.end() || it->second != v) changed = true;
        ints_[k] = v;
    }
    return changed ? Save() : true;
}

// Builds the whole document in memory first, then replaces the file in one call.
bool Prefs::Save() {
    // Both flags are raised before anything can go wrong and lowered only after a successful
    // write, so every early return leaves the failure on record.
    saveFailed_ = true;
    dirty_ = true;
    if (!writable_) return false;
    nlohmann::json j;
    j["version"] = kFormatVersion;
    j["strings"] = nlohmann::json::object();
    j["ints"] = nlohmann::json::object();
    // Kept entries go in first and live values after them, so a live value wins under the same
    // section and key. The raw text is parsed again so that 2147483648 is written as a number and
    // not as a quoted string.
    for (const auto& [section, entries] : kept_)
        for (const auto& [k, raw] : entries)
            j[section][k] = nlohmann::json::parse(raw);
    for (auto& [k, v] : strings_)
        j["strings"][k] = v;
    for (auto& [k, v] : ints_)
        j["ints"][k] = v;
    const std::string text = j.dump(2) + "\n";

    std::error_code ec;
    // A bare file name such as "prefs.json" has no parent path, so the current folder stands in
    // for it.
    const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    // The error code is not looked at; the write below decides whether the save succeeded.
    fs::create_directories(dir, ec);
    std::string error;
    if (!WriteFileAtomically(path_, text, &error)) {
        Log::Error("could not save preferences: " + error);
        return false;
    }
    saveFailed_ = dirty_ = false;
    return true;
}

} // namespace Skerrow
