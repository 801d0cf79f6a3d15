/*
 * Property names become small integer ids, and those ids key the sorted value lists that
 * materials, property blocks and the global table share. Names are interned in one process-wide
 * registry guarded by a mutex; a sheet holds (id, value) pairs found by binary search, and a
 * keyword set does the same with sorted strings. Typed getters go through Find and fall back to a
 * default when the id is absent or holds another type. Changes raise a version counter, which lets
 * a reader detect a stale copy without comparing contents.
 */
#include "platform/render/ShaderGlobals.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Skerrow {

namespace {

// The two containers are inverses: names is indexed by id and ids maps back. Entries are not
// removed, which keeps an id valid for the whole run.
struct IdRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, PropertyId> ids;
    std::vector<std::string> names{""}; // id 0 is reserved for "no property"
};

// Function-local so ids can be resolved from other files' static initialisers.
IdRegistry& Registry() {
    static IdRegistry r;
    return r;
}

// Folds "not stored" and "stored as another type" into one null result, so the getters need a
// single test.
template <class T>
const T* As(const ShaderValue* v) {
    return v ? std::get_if<T>(v) : nullptr;
}

} // namespace

PropertyId PropertyToID(std::string_view name) {
    IdRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.ids.find(std::string(name));
    if (it != r.ids.end()) return it->second;
    // The next id is the current length of names, so the first name gets 1. The lock spans search
    // and insertion, so two threads asking for the same new name get one id.
    const PropertyId id = static_cast<PropertyId>(r.names.size());
    r.names.emplace_back(name);
    r.ids.emplace(std::string(name), id);
    return id;
}

const std::string& PropertyName(PropertyId id) {
    IdRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    // Zero, negative and unassigned ids share the reserved entry 0.
    if (id <= 0 || static_cast<size_t>(id) >= r.names.size()) return r.names[0];
    return r.names[static_cast<size_t>(id)];
}

// ---- PropertySheet ----------------------------------------------------------------------------

void PropertySheet::Set(PropertyId id, ShaderValue v) {
    // Finds the entry or the place that keeps the list sorted: with ids 3 and 7 stored, setting 5
    // inserts before 7. Find depends on this order.
    auto it = std::lower_bound(values_.begin(), values_.end(), id,
                               [](const auto& e, PropertyId key) { return e.first < key; });
    if (it != values_.end() && it->first == id)
        it->second = std::move(v);
    else
        values_.insert(it, {id, std::move(v)});
    // Counts even when the new value equals the old one; values are not compared.
    ++version_;
}

const ShaderValue* PropertySheet::Find(PropertyId id) const {
    auto it = std::lower_bound(values_.begin(), values_.end(), id,
                               [](const auto& e, PropertyId key) { return e.first < key; });
    return it != values_.end() && it->first == id ? &it->second : nullptr;
}

void PropertySheet::Remove(PropertyId id) {
    std::erase_if(values_, [id](const auto& e) { return e.first == id; });
    // Rises even if the id was not stored.
    ++version_;
}

// On a clash the other sheet's value wins, and ids it lacks stay as they are. The version rises
// once per copied value.
void PropertySheet::CopyPropertiesFrom(const PropertySheet& other) {
    for (const auto& [id, v] : other.values_)
        Set(id, v);
}

void PropertySheet::Clear() {
    values_.clear();
    // Moves on instead of restarting, so a remembered version cannot match the emptied sheet.
    ++version_;
}

float PropertySheet::GetFloat(PropertyId id) const {
    const ShaderValue* v = Find(id);
    if (auto* f = As<float>(v)) return *f;
    if (auto* i = As<int>(v)) return static_cast<float>(*i);
    return 0.0f;
}

int PropertySheet::GetInt(PropertyId id) const {
    const ShaderValue* v = Find(id);
    if (auto* i = As<int>(v)) return *i;
    // The cast truncates toward zero: 2.9 reads as 2 and -2.9 as -2.
    if (auto* f = As<float>(v)) return static_cast<int>(*f);
    return 0;
}

Vec4 PropertySheet::GetVector(PropertyId id) const {
    if (auto* p = As<Vec4>(Find(id))) return *p;
    return {};
}

ColorRGBA PropertySheet::GetColor(PropertyId id) const {
    if (auto* p = As<Vec4>(Find(id))) return {p->x, p->y, p->z, p->w};
    return ColorRGBA::Clear();
}

Mat4 PropertySheet::GetMatrix(PropertyId id) const {
    if (auto* p = As<Mat4>(Find(id))) return *p;
    // A missing matrix reads as identity, not as zeros.
    return Mat4::Identity();
}

std::vector<Vec4> PropertySheet::GetVectorArray(PropertyId id) const {
    if (auto* p = As<std::vector<Vec4>>(Find(id))) return *p;
    return {};
}

std::vector<float> PropertySheet::GetFloatArray(PropertyId id) const {
    if (auto* p = As<std::vector<float>>(Find(id))) return *p;
    return {};
}

std::shared_ptr<Texture> PropertySheet::GetTexture(PropertyId id) const {
    if (auto* p = As<std::shared_ptr<Texture>>(Find(id))) return *p;
    return nullptr;
}

std::shared_ptr<ComputeBuffer> PropertySheet::GetBuffer(PropertyId id) const {
    if (auto* p = As<std::shared_ptr<ComputeBuffer>>(Find(id))) return *p;
    return nullptr;
}

// ---- KeywordSet -------------------------------------------------------------------------------

void KeywordSet::Enable(std::string_view keyword) {
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
    // Enabling a keyword twice leaves the version alone, so it moves only when the set really
    // changes; Disable mirrors this.
    if (it != keywords_.end() && *it == keyword) return;
    keywords_.insert(it, std::string(keyword));
    ++version_;
}

void KeywordSet::Disable(std::string_view keyword) {
    auto it = std::lower_bound(keywords_.begin(), keywords_.end(), keyword);
    if (it == keywords_.end() || *it != keyword) return;
    keywords_.erase(it);
    ++version_;
}

bool KeywordSet::IsEnabled(std::string_view keyword) const {
    // Needs the sorted order that Enable maintains.
    return std::binary_search(keywords_.begin(), keywords_.end(), keyword);
}

void KeywordSet::Clear() {
    keywords_.clear();
    ++version_;
}

// ---- ShaderGlobals ----------------------------------------------------------------------------

PropertySheet& ShaderGlobals::Values() {
    static PropertySheet sheet;
    return sheet;
}

KeywordSet& ShaderGlobals::Keywords() {
    static KeywordSet set;
    return set;
}

// Both versions rise here and do not return to their starting value.
void ShaderGlobals::Reset() {
    Values().Clear();
    Keywords().Clear();
}

} // namespace Skerrow
