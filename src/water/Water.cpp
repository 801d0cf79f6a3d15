#include "water/Water.h"

#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "water/GerstnerWavesJobs.h"

namespace WaterSystem {

using Data::ReflectionType;
using Data::Wave;

Water* Water::_instance = nullptr;

Water::~Water() {
    if (_instance == this) _instance = nullptr;
}

Water* Water::Instance() {
    if (!_instance)
        if (Skerrow::Runtime* rt = Skerrow::Runtime::Current()) _instance = rt->FindObjectOfType<Water>();
    return _instance;
}

void Water::OnEnable() {
    _useComputeBuffer = !computeOverride;
    if (!surfaceData) {
        Skerrow::Log::Warning("Water \"" + gameObject().name() +
                              "\" has no surface data; using the defaults");
        surfaceData = std::make_shared<Data::WaterSurfaceData>();
    }
    if (!settingsData) {
        Skerrow::Log::Warning("Water \"" + gameObject().name() +
                              "\" has no settings data; using the defaults");
        settingsData = std::make_shared<Data::WaterSettingsData>();
    }
    try {
        Init();
    } catch (const std::out_of_range& e) {
        Skerrow::Log::Error(e.what());
    }
}

void Water::OnDisable() {
    Cleanup();
}

void Water::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Water::LateUpdate() {
    GerstnerWavesJobs::UpdateHeights();
}

void Water::OnApplicationQuit() {
    GerstnerWavesJobs::Cleanup();
}

void Water::Init() {
    SetWaves();
    _planarReflections = gameObject().GetComponent<PlanarReflections>();
    if (!_planarReflections) _planarReflections = &gameObject().AddComponent<PlanarReflections>();
    // Shared, not copied: the reflection reads the asset's record on every render.
    _planarReflections->m_settings = std::shared_ptr<PlanarReflections::PlanarReflectionSettings>(
        settingsData, &settingsData->planarSettings);
    _planarReflections->SetEnabled(settingsData->refType == ReflectionType::PlanarReflection);
}

void Water::SetupWaves(bool custom) {
    if (custom) {
        _waves = surfaceData->_waves;
    } else {
        const Skerrow::Random::State saved = Skerrow::Random::GetState();
        const int seed = surfaceData->randomSeed;
        Skerrow::Random::InitState(seed);
        const Data::BasicWaves& basic = surfaceData->_basicWaveSettings;
        const int n = basic.numWaves > 0 ? basic.numWaves : 0;
        const float A = basic.amplitude, D = basic.direction, L = basic.wavelength;
        _waves.assign(static_cast<size_t>(n), Wave{});
        for (int i = 0; i < n; ++i) {
            const float f = Skerrow::Math::LerpUnclamped(0.5f, 1.5f, static_cast<float>(i) * (1.0f / n));
            const float a = Skerrow::Random::Range(0.8f, 1.2f);
            const float d = Skerrow::Random::Range(-90.0f, 90.0f);
            const float l = Skerrow::Random::Range(0.6f, 1.4f);
            _waves[static_cast<size_t>(i)] = Wave(A * f * a, D + d, L * f * l, {0, 0}, false);
            Skerrow::Random::InitState(seed + i + 1);
        }
        Skerrow::Random::SetState(saved);
    }
    if (static_cast<int>(_waves.size()) > kMaxWaves) {
        Skerrow::Log::Warning("Water: " + std::to_string(_waves.size()) +
                              " waves given, the sea uses the first " + std::to_string(kMaxWaves));
        _waves.resize(kMaxWaves);
    }
}

void Water::SetWaves() {
    SetupWaves(surfaceData->_customWaves);
    float sum = 0;
    for (const Wave& w : _waves)
        sum += w.amplitude;
    // An empty set averages to a flat sea, not 0 / 0.
    _maxWaveHeight = _waves.empty() ? 0.0f : sum / static_cast<float>(_waves.size());
    _waveHeight = transform().position().y;

    switch (settingsData->refType) {
    case ReflectionType::Cubemap:
    case ReflectionType::ReflectionProbe:
    case ReflectionType::PlanarReflection:
        break;
    default:
        throw std::out_of_range("Water: reflection type " +
                                std::to_string(static_cast<int>(settingsData->refType)) +
                                " is not one of Cubemap, ReflectionProbe, PlanarReflection");
    }

    if (!GerstnerWavesJobs::Initialized) GerstnerWavesJobs::Init();
}

std::array<Skerrow::Vec4, 2 * Water::kMaxWaves> Water::GetWaveData() const {
    std::array<Skerrow::Vec4, 2 * kMaxWaves> data{};
    for (size_t i = 0; i < _waves.size() && i < kMaxWaves; ++i) {
        const Wave& w = _waves[i];
        data[i] = {w.amplitude, w.direction, w.wavelength, w.onmiDir};
        data[i + kMaxWaves] = {w.origin.x, w.origin.y, 0, 0};
    }
    return data;
}

void Water::Cleanup() {}

} // namespace WaterSystem
