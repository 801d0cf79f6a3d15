#include "platform/core/Prefs.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "platform/core/Log.h"

namespace Skerrow {
namespace fs = std::filesystem;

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

void Prefs::Load() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    std::stringstream buf;
    if (in) buf << in.rdbuf();
    std::string problem;
    if (!in) {
        problem = "cannot be read";
    } else {
        try {
            const auto j = nlohmann::json::parse(buf.str());
            if (!j.is_object()) throw std::runtime_error("not a JSON object");
            if (j.contains("version") &&
                (!j["version"].is_number_integer() || j["version"].get<int>() > kFormatVersion))
                throw std::runtime_error("unknown format version");
            if (j.contains("strings"))
                for (auto& [k, v] : j.at("strings").items())
                    if (v.is_string()) strings_[k] = v.get<std::string>();
            if (j.contains("ints"))
                for (auto& [k, v] : j.at("ints").items())
                    if (v.is_number_integer()) ints_[k] = v.get<int>();
            return;
        } catch (const std::exception& e) {
            problem = std::string("is corrupt (") + e.what() + ")";
            strings_.clear();
            ints_.clear();
        }
    }
    const auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    fs::path aside = path_;
    aside += ".corrupt-" + std::to_string(stamp);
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

std::string Prefs::GetString(std::string_view key, std::string_view fallback) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? std::string(fallback) : it->second;
}
int Prefs::GetInt(std::string_view key, int fallback) const {
    auto it = ints_.find(key);
    return it == ints_.end() ? fallback : it->second;
}
bool Prefs::HasKey(std::string_view key) const {
    return strings_.contains(key) || ints_.contains(key);
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    strings_[std::string(key)] = std::string(value);
    Save();
}
void Prefs::SetInt(std::string_view key, int value) {
    ints_[std::string(key)] = value;
    Save();
}
void Prefs::DeleteKey(std::string_view key) {
    if (auto it = strings_.find(key); it != strings_.end()) strings_.erase(it);
    if (auto it = ints_.find(key); it != ints_.end()) ints_.erase(it);
    Save();
}
void Prefs::DeleteAll() {
    strings_.clear();
    ints_.clear();
    Save();
}

bool Prefs::SetValues(const std::map<std::string, std::string>& strings,
                      const std::map<std::string, int>& ints) {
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

bool Prefs::Save() {
    saveFailed_ = true;
    dirty_ = true;
    if (!writable_) return false;
    nlohmann::json j;
    j["version"] = kFormatVersion;
    j["strings"] = nlohmann::json::object();
    j["ints"] = nlohmann::json::object();
    for (auto& [k, v] : strings_)
        j["strings"][k] = v;
    for (auto& [k, v] : ints_)
        j["ints"][k] = v;
    const std::string text = j.dump(2) + "\n";

    std::error_code ec;
    const fs::path dir = path_.has_parent_path() ? path_.parent_path() : fs::path(".");
    fs::create_directories(dir, ec);
    fs::path tmp = path_;
    tmp += ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto fail = [&](const char* what) {
        Log::Error("could not save preferences to " + path_.string() + ": " + what + ": " +
                   std::strerror(errno));
        return false;
    };
    if (fd < 0) return fail("open");
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("fsync");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("rename");
    }
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    saveFailed_ = dirty_ = false;
    return true;
}

} // namespace Skerrow
