#pragma once
// Readers for the water data assets' JSON fields. Each reader leaves `out` unchanged and logs a
// warning naming the file and the field's path when the field is present but malformed; an absent
// field is not an error (the asset keeps its default).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/math/Math.h"
#include "platform/scene/DataFile.h"
#include "platform/scene/Resources.h"
#include "water/data/Wave.h"

namespace WaterSystem::Data::Json {

struct Field {
    const Skerrow::DataNode& json;     // an object of the asset
    const Skerrow::DataReader& reader; // names the file in messages
    std::string path;                  // of `json` from the document's root, "" for the root

    /// The member `key` of this object as a field of its own (an object inside the asset).
    Field Member(const char* key) const {
        return {json[key], reader, Skerrow::DataReader::Member(path, key)};
    }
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

/// The asset in content/<path>, read with T::FromJson(document, path); its defaults, with a logged
/// warning naming the file and why, when the file cannot be read or is not valid JSON.
template <class T>
std::shared_ptr<T> LoadOrDefault(const std::string& path, const char* defaults) {
    std::string error;
    const auto json = Skerrow::ReadDataFile(Skerrow::Resources::ContentPath(path), &error);
    if (!json) {
        Skerrow::Log::Warning(error + "; using the default " + defaults);
        return std::make_shared<T>();
    }
    return std::make_shared<T>(T::FromJson(*json, path));
}

} // namespace WaterSystem::Data::Json
