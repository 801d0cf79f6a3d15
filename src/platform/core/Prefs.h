#pragma once
// platform/core/Prefs: the player-preferences store. Strings and integers by key, kept in one JSON
// file ({"version": 1, "strings": {...}, "ints": {...}}) under $XDG_CONFIG_HOME/skerrow/ (or
// ~/.config/skerrow/), named prefs.json.
//
// Every Set writes the file atomically (temporary file in the same folder, flush and fsync, rename
// over the old one, fsync the folder), so a crash or a full disk never leaves a half-written file.
// A corrupt file is moved aside (prefs.json.corrupt-<time>, with -1, -2 ... when that name is
// taken), logged, and the store starts empty. A file that cannot be read (permissions), a
// directory or anything else that is not a regular file at the path, and a corrupt file that
// cannot be moved aside are left alone and never overwritten: the store then keeps values in
// memory only and says so in the log. An integer outside the int range is not offered (the game
// uses its default) but is written back as stored. A symbolic link is written through to its
// target. A temporary file left by a killed save is removed by the next save.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Runtime.h"

namespace Skerrow {

class Prefs : public RuntimeSystem {
public:
    static constexpr int kFormatVersion = 1;

    /// Uses the default location (see above).
    explicit Prefs(Runtime&);
    /// Uses the given file (tests).
    explicit Prefs(std::filesystem::path file);

    static std::filesystem::path DefaultPath();

    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    int GetInt(std::string_view key, int fallback = 0) const;
    bool HasKey(std::string_view key) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    /// Sets several values with one write, and only when one of them differs from what is held
    /// (so reading and storing the same choices leaves the file alone). False when the write
    /// failed; the values are then kept in memory, and the next Save or Set tries again.
    bool SetValues(const std::map<std::string, std::string>& strings, const std::map<std::string, int>& ints);
    /// The last write failed (or the store keeps values in memory only).
    bool saveFailed() const { return saveFailed_; }
    /// Writes the file now; false (and a log line) when that failed. Sets already save.
    bool Save();

    const std::filesystem::path& path() const { return path_; }
    bool persistent() const { return writable_; }

private:
    void Load();
    void Forget(std::string_view key);
    std::filesystem::path path_;
    /// Entries the store cannot offer (an integer out of range, a value of the wrong type), by
    /// section, as JSON text: written back unchanged, so a save loses nothing the file held.
    std::map<std::string, std::map<std::string, std::string, std::less<>>> kept_;
    std::map<std::string, std::string, std::less<>> strings_;
    std::map<std::string, int, std::less<>> ints_;
    bool writable_ = true;
    bool saveFailed_ = false;
    bool dirty_ = false; // held values that a failed write did not store
};

} // namespace Skerrow
