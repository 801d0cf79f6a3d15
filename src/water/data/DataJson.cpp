/*
 * Turns members of a JSON object into typed values for the water assets. Each reader looks the
 * member up, returns false silently when it is null, checks its shape, and assigns the result only
 * once every part has passed. Malformed members go through Bad, which logs the path and also gives
 * false, so a caller cannot tell absent from malformed by the return value. Compound readers build
 * on Finite and ReadColor, which stay silent and leave the logging to them.
 */
#include "water/data/DataJson.h"

#include <cmath>
#include <limits>

#include "platform/core/Log.h"

namespace WaterSystem::Data::Json {

using Skerrow::DataNode;

void Warn(const std::string& source, const std::string& what) {
    Skerrow::Log::Warning(source + ": " + what);
}

namespace {
// Returns false so that a reader can log and fail in a single return statement.
bool Bad(const Field& f, const char* key, const char* expected) {
    Skerrow::Log::Warning(f.reader.Message(Skerrow::DataReader::Member(f.path, key),
                                           std::string("should be ") + expected + "; keeping the default"));
    return false;
}
// A number that fits a float.
bool Finite(const DataNode& v, float& out) {
    // NAN as the fallback makes a value without a number fail the isfinite test. The range is
    // checked while still a double, because converting an out-of-range double to float is
    // undefined: 1e39 is finite here but above the float limit of about 3.4e38.
    const double d = v.AsNumber(NAN);
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}
bool ReadColor(const DataNode& v, Skerrow::ColorRGBA& out) {
    if (!v.IsArray() || (v.size() != 3 && v.size() != 4)) return false;
    // Alpha starts at 1, so [0.1, 0.2, 0.3] becomes an opaque colour and only a fourth element
    // changes it.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!Finite(v[i], c[i])) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
}
} // namespace

bool Read(const Field& f, const char* key, float& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    float x;
    if (!Finite(v, x)) return Bad(f, key, "a finite number");
    out = x;
    return true;
}

bool Read(const Field& f, const char* key, int& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    const double d = v.AsNumber(0.5);
    // The limits are compared as doubles, which hold every 32-bit int exactly, so 2147483648 is
    // refused before the cast could overflow.
    if (!v.IsWholeNumber() || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
        return Bad(f, key, "a whole number");
    out = static_cast<int>(d);
    return true;
}

bool Read(const Field& f, const char* key, bool& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    if (!v.IsBool()) return Bad(f, key, "true or false");
    out = v.AsBool(out);
    return true;
}

bool Read(const Field& f, const char* key, std::string& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    if (!v.IsString()) return Bad(f, key, "a string");
    out = v.AsString(out);
    return true;
}

bool Read(const Field& f, const char* key, Skerrow::Vec4& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    // Gathered here first, so that a bad last element cannot leave out half written.
    float c[4];
    if (!v.IsArray() || v.size() != 4) return Bad(f, key, "an array of four numbers");
    for (std::size_t i = 0; i < 4; ++i)
        if (!Finite(v[i], c[i])) return Bad(f, key, "an array of four numbers");
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool Read(const Field& f, const char* key, Skerrow::Math::Gradient& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    const char* expected =
        "a gradient {\"colorKeys\": [{\"time\", \"color\"}], \"alphaKeys\": [{\"time\", \"alpha\"}]}";
    const DataNode &ck = v["colorKeys"], &ak = v["alphaKeys"];
    // Either list may be missing, but one that is present and not an array rejects the whole
    // gradient.
    if (!v.IsObject() || !(ck.IsNull() || ck.IsArray()) || !(ak.IsNull() || ak.IsArray()))
        return Bad(f, key, expected);
    std::vector<Skerrow::Math::Gradient::ColorKey> colors;
    std::vector<Skerrow::Math::Gradient::AlphaKey> alphas;
    for (std::size_t i = 0; i < ck.size(); ++i) {
        Skerrow::Math::Gradient::ColorKey k;
        // One bad key discards the gradient, including the keys already collected; a partial ramp
        // would show colours nobody wrote.
        if (!Finite(ck[i]["time"], k.time) || !ReadColor(ck[i]["color"], k.color))
            return Bad(f, key, expected);
        colors.push_back(k);
    }
    for (std::size_t i = 0; i < ak.size(); ++i) {
        Skerrow::Math::Gradient::AlphaKey k;
        if (!Finite(ak[i]["time"], k.time) || !Finite(ak[i]["alpha"], k.alpha)) return Bad(f, key, expected);
        alphas.push_back(k);
    }
    out = Skerrow::Math::Gradient(std::move(colors), std::move(alphas));
    return true;
}

bool Read(const Field& f, const char* key, Skerrow::Math::AnimationCurve& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    const char* expected = "a curve [[time, value(, inTangent, outTangent)]...]";
    if (!v.IsArray()) return Bad(f, key, expected);
    std::vector<Skerrow::Math::Keyframe> keys;
    const std::size_t kTime = 0, kValue = 1, kIn = 2, kOut = 3;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const DataNode& k = v[i];
        Skerrow::Math::Keyframe kf{};
        // The size is tested before the elements are read. Three elements are refused, since a
        // lone tangent is not a supported form; a two-element key leaves both tangents as kf{} set
        // them.
        if (!k.IsArray() || (k.size() != 2 && k.size() != 4) || !Finite(k[kTime], kf.time) ||
            !Finite(k[kValue], kf.value))
            return Bad(f, key, expected);
        if (k.size() == 4 && (!Finite(k[kIn], kf.inTangent) || !Finite(k[kOut], kf.outTangent)))
            return Bad(f, key, expected);
        keys.push_back(kf);
    }
    out = Skerrow::Math::AnimationCurve(std::move(keys));
    return true;
}

bool Read(const Field& f, const char* key, std::vector<Wave>& out) {
    const DataNode& v = f.json[key];
    if (v.IsNull()) return false;
    const char* expected =
        "an array of waves {\"amplitude\", \"direction\", \"wavelength\", \"origin\": [x, z], \"omni\"}";
    if (!v.IsArray()) return Bad(f, key, expected);
    std::vector<Wave> waves;
    const std::size_t kX = 0, kZ = 1;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const DataNode& w = v[i];
        float amp = 0, dir = 0, len = 0, ox = 0, oz = 0;
        const DataNode& org = w["origin"];
        // A missing origin leaves (0, 0); one that is present must be exactly two finite numbers.
        const bool originOk =
            org.IsNull() || (org.IsArray() && org.size() == 2 && Finite(org[kX], ox) && Finite(org[kZ], oz));
        const DataNode& omni = w["omni"];
        // Amplitude, direction and wavelength are required in each wave, unlike origin and omni.
        // One bad wave rejects the whole list.
        if (!w.IsObject() || !Finite(w["amplitude"], amp) || !Finite(w["direction"], dir) ||
            !Finite(w["wavelength"], len) || !originOk || !(omni.IsNull() || omni.IsBool()))
            return Bad(f, key, expected);
        waves.emplace_back(amp, dir, len, Skerrow::Vec2{ox, oz}, omni.AsBool(false));
    }
    // An empty array is valid: it replaces the waves in out with none and returns true.
    out = std::move(waves);
    return true;
}

} // namespace WaterSystem::Data::Json
