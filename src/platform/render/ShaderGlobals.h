#pragma once
// platform/render/ShaderGlobals: shader property identifiers, property sheets and the global table
// of shader values and keywords that every shader sees.
//
// Offers: PropertyToID (names to small integers, stable for the run, safe to call during static
// initialisation), PropertySheet (floats, ints, vectors, colours, matrices, vector and float arrays,
// textures, structured buffers by property id; Material and MaterialPropertyBlock are sheets), the
// KeywordSet of enabled keywords, and ShaderGlobals, the one global sheet plus the global keywords.
// Needs no graphics device: the table is plain CPU data, so headless runs publish into it too.
// Hides: nothing; the renderer reads the same table when it binds a shader.
//
// Lookup order when a shader is drawn: property block, then material, then globals, then zero.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/math/Math.h"

namespace Skerrow {

class Texture;
class ComputeBuffer;

using PropertyId = int;

/// The id of a shader property name. The same name always gives the same id within a run.
PropertyId PropertyToID(std::string_view name);
/// The name behind an id ("" for an unknown id).
const std::string& PropertyName(PropertyId id);

/// One stored value. Colours are stored as vectors (r, g, b, a).
using ShaderValue =
    std::variant<std::monostate, float, int, Vec4, Mat4, std::vector<Vec4>, std::vector<float>,
                 std::shared_ptr<Texture>, std::shared_ptr<ComputeBuffer>>;

/// Values by property id. Getters return zero (or null) for a missing property; an int read as a
/// float and a float read as an int convert.
class PropertySheet {
public:
    void SetFloat(PropertyId id, float v) { Set(id, v); }
    void SetInt(PropertyId id, int v) { Set(id, v); }
    void SetVector(PropertyId id, const Vec4& v) { Set(id, v); }
    void SetColor(PropertyId id, const ColorRGBA& c) { Set(id, c.ToVec4()); }
    void SetMatrix(PropertyId id, const Mat4& m) { Set(id, m); }
    void SetVectorArray(PropertyId id, std::span<const Vec4> v) {
        Set(id, std::vector<Vec4>(v.begin(), v.end()));
    }
    void SetFloatArray(PropertyId id, std::span<const float> v) {
        Set(id, std::vector<float>(v.begin(), v.end()));
    }
    void SetTexture(PropertyId id, std::shared_ptr<Texture> t) { Set(id, std::move(t)); }
    void SetBuffer(PropertyId id, std::shared_ptr<ComputeBuffer> b) { Set(id, std::move(b)); }

    void SetFloat(std::string_view name, float v) { SetFloat(PropertyToID(name), v); }
    void SetInt(std::string_view name, int v) { SetInt(PropertyToID(name), v); }
    void SetVector(std::string_view name, const Vec4& v) { SetVector(PropertyToID(name), v); }
    void SetColor(std::string_view name, const ColorRGBA& c) { SetColor(PropertyToID(name), c); }
    void SetMatrix(std::string_view name, const Mat4& m) { SetMatrix(PropertyToID(name), m); }
    void SetVectorArray(std::string_view name, std::span<const Vec4> v) {
        SetVectorArray(PropertyToID(name), v);
    }
    void SetFloatArray(std::string_view name, std::span<const float> v) {
        SetFloatArray(PropertyToID(name), v);
    }
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
        SetTexture(PropertyToID(name), std::move(t));
    }
    void SetBuffer(std::string_view name, std::shared_ptr<ComputeBuffer> b) {
        SetBuffer(PropertyToID(name), std::move(b));
    }

    float GetFloat(PropertyId id) const;
    int GetInt(PropertyId id) const;
    Vec4 GetVector(PropertyId id) const;
    ColorRGBA GetColor(PropertyId id) const;
    Mat4 GetMatrix(PropertyId id) const;
    std::vector<Vec4> GetVectorArray(PropertyId id) const;
    std::vector<float> GetFloatArray(PropertyId id) const;
    std::shared_ptr<Texture> GetTexture(PropertyId id) const;
    std::shared_ptr<ComputeBuffer> GetBuffer(PropertyId id) const;

    float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }
    int GetInt(std::string_view name) const { return GetInt(PropertyToID(name)); }
    Vec4 GetVector(std::string_view name) const { return GetVector(PropertyToID(name)); }
    ColorRGBA GetColor(std::string_view name) const { return GetColor(PropertyToID(name)); }
    Mat4 GetMatrix(std::string_view name) const { return GetMatrix(PropertyToID(name)); }
    std::vector<Vec4> GetVectorArray(std::string_view name) const {
        return GetVectorArray(PropertyToID(name));
    }
    std::shared_ptr<Texture> GetTexture(std::string_view name) const {
        return GetTexture(PropertyToID(name));
    }
    std::shared_ptr<ComputeBuffer> GetBuffer(std::string_view name) const {
        return GetBuffer(PropertyToID(name));
    }

    bool HasProperty(PropertyId id) const { return Find(id) != nullptr; }
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
    /// The stored value, or null.
    const ShaderValue* Find(PropertyId id) const;
    void Remove(PropertyId id);
    /// Copies every value of `other` over this sheet's.
    void CopyPropertiesFrom(const PropertySheet& other);
    void Clear();
    bool isEmpty() const { return values_.empty(); }
    size_t propertyCount() const { return values_.size(); }
    /// Bumped by every change; the renderer skips re-uploading an unchanged sheet.
    uint64_t version() const { return version_; }

protected:
    void Set(PropertyId id, ShaderValue v);

private:
    std::vector<std::pair<PropertyId, ShaderValue>> values_; // sorted by id
    uint64_t version_ = 1;
};

/// A set of enabled shader keywords (names as the shaders #define them).
class KeywordSet {
public:
    void Enable(std::string_view keyword);
    void Disable(std::string_view keyword);
    void Set(std::string_view keyword, bool on) { on ? Enable(keyword) : Disable(keyword); }
    bool IsEnabled(std::string_view keyword) const;
    const std::vector<std::string>& enabled() const { return keywords_; } // sorted
    void Clear();
    uint64_t version() const { return version_; }

private:
    std::vector<std::string> keywords_;
    uint64_t version_ = 1;
};

/// The global shader values and keywords of the run.
class ShaderGlobals {
public:
    static PropertySheet& Values();
    static KeywordSet& Keywords();
    /// Empties both (tests start from a clean table).
    static void Reset();
};

} // namespace Skerrow
