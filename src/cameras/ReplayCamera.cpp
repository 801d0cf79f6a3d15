/*
 * Runs the spectator view by pointing a clear-shot group at one boat of the roster and raising its
 * priority. EnableSpectatorMode picks the first boat; LateUpdate then retries a missing target,
 * reshuffles the shots on a timer and may change boat after a cut. SetRandomTarget and SetTarget
 * both end in SetReplayTarget, which writes to the group.
 */
#include "cameras/ReplayCamera.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/Runtime.h"
#include "platform/vcam/ClearShot.h"
#include "race/RaceManager.h"

namespace Skerrow {
namespace {
constexpr int kSpectatorPriority = 100;
constexpr float kReshuffleAfter = 3.0f; // seconds
} // namespace

float ReplayCamera::Draw() {
    // The game's generator is borrowed with this camera's own state and handed back untouched.
    const Random::State game = Random::GetState();
    // Seeded at the first draw, so a seed assigned before then still counts.
    if (!seeded_) {
        Random::InitState(seed);
        rng_ = Random::GetState();
        seeded_ = true;
    }
    Random::SetState(rng_);
    float v = Random::Value();
    // Keeps the result below 1, as the index calculation expects.
    if (v >= 1.0f) v = 0.99999994f;
    rng_ = Random::GetState();
    Random::SetState(game);
    return v;
}

void ReplayCamera::OnEnable() {
    Instance = this;
    SpectatorCamera::Register(this);
    currentCam = clearShot ? clearShot->LiveChild() : nullptr;
}

void ReplayCamera::OnDisable() {
    // A camera enabled later may have taken over Instance and must keep it.
    if (Instance == this) Instance = nullptr;
    SpectatorCamera::Unregister(this);
}

void ReplayCamera::EnableSpectatorMode() {
    _spectatorEnabled = true;
    SetRandomTarget();
}

void ReplayCamera::SetRandomTarget() {
    const auto& race = RaceManager::RaceData;
    const int n = race ? static_cast<int>(race->boats.size()) : 0;
    if (n == 0) return; // nothing to watch yet
    // With 6 boats a draw of 0.55 gives 3.3, so boat 3. The boat already in focus can be drawn
    // again.
    SetTarget(std::min(static_cast<int>(Draw() * static_cast<float>(n)), n - 1));
}

void ReplayCamera::SetTarget(int boatIndex) {
    const auto& race = RaceManager::RaceData;
    const int n = race ? static_cast<int>(race->boats.size()) : 0;
    if (boatIndex < 0 || boatIndex >= n)
        throw std::out_of_range("ReplayCamera::SetTarget: boat " + std::to_string(boatIndex) + " of " +
                                std::to_string(n));
    const BoatData& boat = race->boats[static_cast<size_t>(boatIndex)];
    _focusedIndex = boatIndex;
    // The index is kept even without an object, so LateUpdate can try the same boat again.
    _focusPoint = boat.BoatObject ? &boat.BoatObject->transform() : nullptr;
    SetReplayTarget(_focusPoint);
}

void ReplayCamera::SetReplayTarget(Transform* target) {
    if (!clearShot) return;
    clearShot->SetPriority(kSpectatorPriority);
    _focusPoint = target;
    clearShot->lookAt = target;
    clearShot->follow = target;
}

void ReplayCamera::LateUpdate() {
    if (_spectatorEnabled && (_focusedIndex < 0 || (clearShot && !clearShot->follow))) {
        // No boat focused yet, or its object had not spawned when it was chosen.
        const auto& race = RaceManager::RaceData;
        const int n = race ? static_cast<int>(race->boats.size()) : 0;
        if (n > 0) SetTarget(_focusedIndex >= 0 && _focusedIndex < n ? _focusedIndex : 0);
    }
    if (!clearShot) return;
    // Counts from the last reshuffle; a cut does not restart it.
    if (timeSinceCut > kReshuffleAfter) {
        timeSinceCut = 0;
        clearShot->ResetRandomization();
    }
    if (clearShot->LiveChild() != currentCam) {
        if (_spectatorEnabled && Draw() >= 0.5f) SetRandomTarget();
        currentCam = clearShot->LiveChild();
    }
    timeSinceCut += gameObject().runtime().deltaTime();
}

} // namespace Skerrow
