#pragma once
// platform/render/PostProcess: the post-processing stack and the volumes that drive it.
//
// Offers: a profile (which effects it sets and their values: tonemapping, bloom, vignette, colour
// grading), read from JSON; the Volume component that carries a profile with a weight and a
// priority; the blend of every enabled global volume (by priority, each overriding the effects
// its profile sets, by its weight); and a run-wide switch. The renderer applies the blend to the
// game cameras that draw to the screen.
// Hides: the HDR target, the bloom's levels and the one composite pass (content/shaders/PostProcess.glsl).
//
// Profile JSON (every key optional; an effect's object present means the profile sets it):
//   { "tonemapping": { "mode": "aces" | "filmic" | "none", "exposure": 1.0 },
//     "bloom": { "intensity": 0.4, "threshold": 0.9, "knee": 0.5, "iterations": 3 },
//     "vignette": { "intensity": 0.35, "smoothness": 0.4, "roundness": 1.0, "color": [0, 0, 0] },
//     "colorGrading": { "lift": [0, 0, 0], "gamma": [1, 1, 1], "gain": [1, 1, 1],
//                       "saturation": 1.0, "contrast": 1.0 } }
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"

namespace Skerrow {

enum class TonemapMode { None, ACES, Filmic };

struct PostProfile {
    struct Tonemapping {
        bool active = false;
        TonemapMode mode = TonemapMode::ACES;
        float exposure = 1.0f;
    } tonemapping;
    struct Bloom {
        bool active = false;
        float intensity = 0.0f;
        float threshold = 1.0f; // brightness where the glow starts
        float knee = 0.5f;      // share of the threshold over which it fades in
        int iterations = 3;     // levels of the glow (1 to 6), each half the size of the one before
    } bloom;
    struct Vignette {
        bool active = false;
        float intensity = 0.0f;
        float smoothness = 0.4f;
        float roundness = 1.0f;
        ColorRGBA color{0, 0, 0, 1};
    } vignette;
    struct ColorGrading {
        bool active = false;
        Vec3 lift{0, 0, 0}, gamma{1, 1, 1}, gain{1, 1, 1};
        float saturation = 1.0f, contrast = 1.0f;
    } colorGrading;
    std::string name;

    bool anyActive() const {
        return tonemapping.active || bloom.active || vignette.active || colorGrading.active;
    }
    /// Null with the reason (naming `name` and the key) for JSON that is not a profile.
    static std::shared_ptr<PostProfile> Parse(const std::string& json, const std::string& name,
                                              std::string* error);
    static std::shared_ptr<PostProfile> Load(const std::filesystem::path& file, std::string* error);
};

/// A post-processing volume. Global volumes (the only kind the game uses) apply everywhere.
class Volume : public Component {
public:
    bool isGlobal = true;
    float weight = 1.0f;   // 0..1
    float priority = 0.0f; // higher blends later (wins)
    /// Null: the volume contributes nothing.
    std::shared_ptr<PostProfile> sharedProfile;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<Volume*>& all();
};

class PostProcessing {
public:
    /// The whole stack on or off for the run (on by default).
    static bool enabled;
    /// The blend of every enabled global volume, lowest priority first.
    static PostProfile Evaluate();
};

} // namespace Skerrow
