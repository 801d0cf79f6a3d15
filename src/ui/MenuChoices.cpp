/*
 * Turns raw preference values into a usable RaceChoice and writes one back. Names pass through
 * CleanName in both directions; indices, lap count and direction are checked only on reading, each
 * on its own, so one bad value does not discard the others. The UTF-8 helpers let CleanName drop
 * broken bytes and count characters instead of bytes.
 */
#include "ui/MenuChoices.h"

#include <algorithm>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Prefs.h"
#include "race/ConstantData.h"

namespace Skerrow::UI {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The lead byte's high bits give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
    // continuation byte such as 0xA9 matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the string is rejected before its missing bytes are read.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    // Lead bytes C0 and C1 could only encode values below 0x80, which fit in one byte.
    if (n == 2 && c < 0xC2) return 0; // overlong
    return n;
}

// n must be the length Utf8Length gave for position i; that guarantees s[i + 1] exists when n is
// 2.
bool IsControl(const std::string& s, size_t i, size_t n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (n == 1) return c < 0x20 || c == 0x7f;
    // C1 controls, U+0080..U+009F, are C2 80..C2 9F.
    return n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

// A stored index in 0..count-1, else the fallback, with a warning naming the key.
int StoredIndex(const Prefs& prefs, const char* key, int count, int fallback, const char* what) {
    // An absent key is normal, so it gives the fallback without a warning. The fallback itself is
    // not range-checked; the caller has to supply a usable one.
    if (!prefs.HasKey(key)) return fallback;
    const int v = prefs.GetInt(key, fallback);
    if (v >= 0 && v < count) return v;
    Log::Warning(std::string("preferences: ") + key + " = " + std::to_string(v) + " is not a " + what +
                 " (0 to " + std::to_string(count - 1) + "); using " + std::to_string(fallback));
    return fallback;
}

} // namespace

std::string CleanName(const std::string& raw) {
    std::string s;
    for (size_t i = 0; i < raw.size();) {
        const size_t n = Utf8Length(raw, i);
        if (n == 0) {
            // Skips a single byte, so decoding picks up again at the next valid character: 'A',
            // 0xFF, 'B' becomes "AB".
            ++i;
            continue;
        }
        if (!IsControl(raw, i, n)) s.append(raw, i, n);
        i += n;
    }
    // Blanks are trimmed before counting, so leading ones do not use up the length limit.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue; // inside a character
        // The count is compared before it is raised, so a 16-character name stays whole and a 17th
        // character is cut off from its first byte, never in the middle of a character.
        if (chars++ == kMaxNameLength) {
            s.resize(i);
            break;
        }
    }
    // Cutting may leave a blank at the end.
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

RaceChoice ReadRaceChoice(const Prefs& prefs, int hullCount, int paletteSize) {
    RaceChoice defaults;
    // The default colour index is 7, which a palette of 7 or fewer entries does not have; the
    // first entry is used then.
    if (defaults.primaryColor >= paletteSize) defaults.primaryColor = 0;
    return ReadRaceChoice(prefs, hullCount, paletteSize, defaults);
}

RaceChoice ReadRaceChoice(const Prefs& prefs, int hullCount, int paletteSize, const RaceChoice& fallback) {
    // Each check below replaces a field only with a valid stored value, so whatever is skipped
    // keeps the fallback.
    RaceChoice c = fallback;
    if (prefs.HasKey(kPlayerNamePref)) {
        const std::string name = CleanName(prefs.GetString(kPlayerNamePref));
        if (!name.empty())
            c.name = name;
        else
            Log::Warning(std::string("preferences: ") + kPlayerNamePref + " is blank; using " + c.name);
    }
    c.hull = StoredIndex(prefs, kBoatTypePref, hullCount, c.hull, "hull");
    c.primaryColor = StoredIndex(prefs, kBoatPrimaryColorPref, paletteSize, c.primaryColor, "palette colour");
    c.trimColor = StoredIndex(prefs, kBoatTrimColorPref, paletteSize, c.trimColor, "palette colour");
    if (prefs.HasKey(kRaceLapsPref)) {
        // The stored number is the lap count itself, not a position in the list, so it is checked
        // by searching Laps.
        const int laps = prefs.GetInt(kRaceLapsPref, c.laps);
        if (std::find(ConstantData::Laps.begin(), ConstantData::Laps.end(), laps) != ConstantData::Laps.end())
            c.laps = laps;
        else
            Log::Warning(std::string("preferences: ") + kRaceLapsPref + " = " + std::to_string(laps) +
                         " is not a lap count the race offers (1, 3, 6 or 9); using " +
                         std::to_string(c.laps));
    }
    if (prefs.HasKey(kRaceReversedPref)) {
        const int reversed = prefs.GetInt(kRaceReversedPref, 0);
        if (reversed == 0 || reversed == 1)
            c.reversed = reversed == 1;
        else
            Log::Warning(std::string("preferences: ") + kRaceReversedPref + " = " + std::to_string(reversed) +
                         " is neither 0 (forward) nor 1 (reversed); racing " +
                         (c.reversed ? "reversed" : "forward"));
    }
    c.level =
        StoredIndex(prefs, kRaceLevelPref, static_cast<int>(ConstantData::Levels.size()), c.level, "level");
    return c;
}

bool SaveRaceChoice(Prefs& prefs, const RaceChoice& choice) {
    std::string name = CleanName(choice.name);
    // Cleaning can leave nothing, and a blank name would cause a warning at the next read.
    if (name.empty()) name = kDefaultName;
    const std::map<std::string, std::string> strings{{kPlayerNamePref, name}};
    // Indices are stored as given, with no range check here, since the hull and palette sizes are
    // known only to the reader.
    const std::map<std::string, int> ints{{kBoatTypePref, choice.hull},
                                          {kBoatPrimaryColorPref, choice.primaryColor},
                                          {kBoatTrimColorPref, choice.trimColor},
                                          {kRaceLapsPref, choice.laps},
                                          {kRaceReversedPref, choice.reversed ? 1 : 0},
                                          {kRaceLevelPref, choice.level}};
    // All values go over in a single call, so the name and the numbers are stored together.
    return prefs.SetValues(strings, ints);
}

} // namespace Skerrow::UI
