#pragma once
// Readers for the water data assets' JSON fields. Each reader leaves `out` unchanged and logs a
// warning naming the asset and field when the field is present but malformed; an absent field is
// not an error (the asset keeps its default).
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/DataFile.h"
#include "water/data/Wave.h"

namespace WaterSystem::Data::Json {

struct Field {
    const Skerrow::DataNode& json; // the asset's object
    const std::string& source;     // asset name for messages
};

bool Read(const Field& f, const char* key, float& out);
bool Read(const Field& f, const char* key, int& out);
bool Read(const Field& f, const char* key, bool& out);
bool Read(const Field& f, const char* key, std::string& out);
/// [x, y, z, w]
bool Read(const Field& f, const char* key, Skerrow::Vec4& out);
/// {"colorKeys": [{"time": t, "color": [r, g, b(, a)]}...], "alphaKeys": [{"time": t, "alpha": a}...]}
bool Read(const Field& f, const char* key, Skerrow::Math::Gradient& out);
/// [[time, value(, inTangent, outTangent)]...]; tangents default to flat.
bool Read(const Field& f, const char* key, Skerrow::Math::AnimationCurve& out);
/// [{"amplitude", "direction", "wavelength", "origin": [x, z], "omni": bool}...]
bool Read(const Field& f, const char* key, std::vector<Wave>& out);

/// Logs "<source>: <what>" as a warning.
void Warn(const std::string& source, const std::string& what);

} // namespace WaterSystem::Data::Json
