#pragma once
// The level's time of day, its clouds and a fog colour override.
//
// DayNightController holds a time of day in 0..1 (0 midnight, 0.5 noon) and from it turns the sun
// and tints it, the sky, the fog and the ambient light from colour gradients (evaluated at
// g(t) = |2t - 1|, so a morning and its mirrored evening look alike), turns the cloud layer, sets
// the shaders' global "_NightFade" (0 by day, 1 at night: lamps glow, stars show) and, when asked,
// re-renders its reflection probes. The player steps through six preset times (SelectPreset, from
// the Time action); the chosen index is written to the preferences, never read back. With
// autoIcrement the time swings between 0.25 and 0.75 by itself.
//
// CloudManager draws the clouds (its object's children) as a copy scaled down about each camera,
// so they look as far away as a ring ten times larger. FogOverride forces the fog colour after
// all other updates.
//
// The gradients are data: LoadDayNightGradients reads them from a JSON file under content/.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace Skerrow {

class Camera;
class Light;
class Material;
class Mesh;
class ReflectionProbe;
class RenderContext;

/// The four gradients of a day, over g = |2t - 1| (0 noon, 1 midnight).
struct DayNightGradients {
    Math::Gradient sun, skybox, ambient, fog;
};
/// Reads `relative` under content/: an object with "sunColour", "skyboxColour", "ambientColour" and
/// "fogColour", each a list of {"g": 0..1, "colour": [r, g, b]} keys in rising g. Nullopt with
/// an error naming the file and the field when it is malformed.
std::optional<DayNightGradients> LoadDayNightGradients(const std::string& relative, std::string* error);
std::optional<DayNightGradients> ParseDayNightGradients(const std::string& text, const std::string& file,
                                                        std::string* error);

class DayNightController : public Component {
public:
    static inline DayNightController* _instance = nullptr;
    static constexpr const char* PresetKey = "Skerrow.DayNight.TimePreset";

    float time = 0.5f;
    std::vector<float> _presets{0.27f, 0.35f, 0.45f, 0.55f, 0.65f, 0.73f};
    int _currentPreset = 0;
    bool autoIcrement = false;
    float speed = 1.0f;
    std::shared_ptr<Material> _skybox;
    Math::Gradient _skyboxColour;
    Transform* clouds = nullptr;
    float cloudOffset = 0;
    std::vector<ReflectionProbe*> reflections;
    Light* _sun = nullptr;
    Math::Gradient _sunColour;
    float _northHeading = 136;
    float _tilt = 60;
    Math::Gradient _ambientColour;
    Math::Gradient _fogColour;
    float _prevTime = 0;

    /// Steps the preset by the rounded input (halves to even), wrapping; stores the index and
    /// applies the preset with a reflection update. Does nothing without a controller.
    static void SelectPreset(float input);
    void SetTimeOfDay(float t, bool reflectionUpdate);
    static float TimeToGradient(float t);
    /// The gradients in one go.
    void SetGradients(const DayNightGradients& g);

    ~DayNightController() override;
    void Awake() override;
    void Update() override;
};

class CloudManager : public Component {
public:
    struct Cloud {
        Transform* T = nullptr;
        std::shared_ptr<Skerrow::Mesh> Mesh;
    };
    static constexpr int kLayer = 8;

    float scale = 0.1f;
    std::shared_ptr<Material> material;
    std::vector<Cloud> _clouds;

    /// Rebuilds the cloud list from the children and hides their own renderers.
    void Init();
    /// Moves the copy to the camera and queues the clouds' draws for it (not for previews).
    void BeforeCamera(Camera& camera);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int token_ = 0, captureToken_ = 0;
};

class FogOverride : public Component {
public:
    ColorRGBA mFogColor{1, 1, 1, 1};

protected:
    void LateUpdate() override;
};

} // namespace Skerrow
