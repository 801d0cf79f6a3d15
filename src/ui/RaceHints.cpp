#include "ui/RaceHints.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneServices.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "race/WaypointGroup.h"

namespace Skerrow::UI {
namespace {

constexpr float kGoSeconds = 1.0f;

std::shared_ptr<Audio::AudioClip> Tone(const char* name, float hz, float seconds) {
    constexpr int kRate = 22050;
    const int n = static_cast<int>(seconds * kRate);
    return Audio::AudioClip::Deferred(name, n, kRate, [n, hz] {
        std::vector<float> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float env =
                std::min(1.0f, t * 200.0f) * std::min(1.0f, static_cast<float>(n - i) / (kRate * 0.03f));
            s[static_cast<size_t>(i)] = 0.35f * env * std::sin(2 * std::numbers::pi_v<float> * hz * t);
        }
        return s;
    });
}

// The gate the boat is heading for: the end of the course segment nearest to the boat among
// those between its last checkpoint and the next one (so a course that doubles back near itself
// cannot send the marker across the island). Before the first checkpoint: the next checkpoint.
struct Heading {
    const WaypointGroup::Waypoint* from = nullptr;
    const WaypointGroup::Waypoint* to = nullptr;
};

Heading NextGate(const WaypointGroup& track, const Boat& boat) {
    const int n = static_cast<int>(track.WPs.size());
    if (n < 2) return {};
    const WaypointGroup::Waypoint* last = boat.lastCheckpoint();
    const WaypointGroup::Waypoint* next = boat.nextCheckpoint();
    if (!last) {
        const WaypointGroup::Waypoint* to = next ? next : track.WPs.front().get();
        return {track.GetPreviousWaypoint(to) ? track.GetPreviousWaypoint(to) : track.WPs.back().get(), to};
    }
    const int a = track.GetWaypointIndex(last);
    int b = next ? track.GetWaypointIndex(next) : a;
    if (b <= a) b += n;
    const Vec3 p = boat.transform().position();
    Heading best;
    float bestD = INFINITY;
    for (int k = a; k < b; ++k) {
        const WaypointGroup::Waypoint* s = track.WPs[static_cast<size_t>(k % n)].get();
        const WaypointGroup::Waypoint* e = track.WPs[static_cast<size_t>((k + 1) % n)].get();
        Vec3 se = e->point - s->point, sp = p - s->point;
        se.y = sp.y = 0;
        const float len2 = se.SqrLength();
        const float t = len2 > 0 ? std::clamp(Vec3::Dot(sp, se) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = (sp - se * t).SqrLength();
        if (d < bestD) {
            bestD = d;
            best = {s, e};
        }
    }
    return best;
}

} // namespace

void RaceHints::Show(GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}

bool RaceHints::wrongWayShown() const {
    return wrongWay && wrongWay->activeSelf();
}

void RaceHints::OnEnable() {
    _countdownToken = RaceManager::countdownStarted.Add([this](float seconds) {
        _countdownLeft = seconds;
        _shownStep = -1;
    });
    if (!_tone) {
        _tone = &gameObject().AddComponent<Audio::AudioSource>();
        _tone->playOnAwake = false;
        _beep = Tone("countdown", 660, 0.16f);
        _go = Tone("go", 990, 0.45f);
    }
}

void RaceHints::OnDisable() {
    RaceManager::countdownStarted.Remove(_countdownToken);
}

void RaceHints::OnDestroy() {
    RaceManager::countdownStarted.Remove(_countdownToken);
}

void RaceHints::MissedCheckpoint() {
    // Only a pass through the line in the running direction: a boat bobbing in the gate, or one
    // backing through it, has missed nothing worth a warning.
    const WaypointGroup* track = WaypointGroup::Instance();
    Rigidbody* body = _boat ? _boat->body() : nullptr;
    if (!track || track->WPs.size() < 2 || !body) return;
    Vec3 dir = track->WPs[1]->point - track->WPs[0]->point;
    dir.y = 0;
    if (dir.SqrLength() < 1e-4f || Vec3::Dot(body->velocity(), dir.Normalized()) < kMissedMinSpeed) return;
    _missedFor = 0;
}

void RaceHints::Beep(bool go) {
    if (!_tone) return;
    _tone->Stop();
    _tone->clip = go ? _go : _beep;
    _tone->Play();
}

void RaceHints::Update() {
    Runtime& rt = gameObject().runtime();
    const float dt = rt.unscaledDeltaTime();
    Show(paused, rt.timeScale() == 0 && !(pauseScreenShown && pauseScreenShown()));
    UpdateCountdown(rt.deltaTime());

    const bool racing = RaceManager::RaceStarted && _boat && !_boat->MatchComplete;
    const WaypointGroup* track = WaypointGroup::Instance();
    float speed = 0;
    if (_boat)
        if (Rigidbody* body = _boat->body()) speed = body->velocity().Length();

    // Heading against the course: the boat's nose points away from the next gate's direction
    // of travel (the course line from the gate before it), while moving.
    bool against = false;
    if (racing && track && !track->WPs.empty()) {
        const Heading h = NextGate(*track, *_boat);
        if (h.from && h.to) {
            Vec3 dir = h.to->point - h.from->point, fwd = _boat->transform().forward();
            dir.y = fwd.y = 0;
            if (dir.SqrLength() > 1e-4f && fwd.SqrLength() > 1e-4f)
                against = Vec3::Dot(dir.Normalized(), fwd.Normalized()) < -0.3f && speed > kStuckSpeed;
        }
    }
    _wrongWayFor = against ? _wrongWayFor + rt.deltaTime() : 0;
    Show(wrongWay, _wrongWayFor > kWrongWaySeconds);

    _stuckFor = racing && speed < kStuckSpeed && rt.timeScale() > 0 ? _stuckFor + rt.deltaTime() : 0;
    Show(resetHint, _stuckFor > kStuckSeconds);

    if (_missedFor >= 0) _missedFor += dt;
    if (_missedFor > kMissedShowSeconds || !racing) _missedFor = -1;
    Show(missedCheckpoint, _missedFor >= 0);

    UpdateNextGate();
}

void RaceHints::UpdateCountdown(float dt) {
    if (!countdown) return;
    if (_countdownLeft >= 0) {
        _countdownLeft -= dt;
        if (RaceManager::RaceStarted || _countdownLeft <= 0) {
            _countdownLeft = -1;
            _goShown = 0;
            countdown->SetText("GO!");
            countdown->color = {0.45f, 1, 0.45f, 1};
            countdown->gameObject().SetActive(true);
            Beep(true);
            return;
        }
        const int step = static_cast<int>(std::ceil(_countdownLeft));
        if (step != _shownStep) {
            _shownStep = step;
            countdown->SetText(std::to_string(step));
            countdown->color = {1, 0.85f, 0.3f, 1};
            countdown->gameObject().SetActive(true);
            Beep(false);
        }
        return;
    }
    if (_goShown >= 0) {
        _goShown += gameObject().runtime().unscaledDeltaTime();
        if (_goShown > kGoSeconds) {
            _goShown = -1;
            countdown->gameObject().SetActive(false);
        }
    }
}

// The height (a share of the marker's parent, from its bottom) nearest `y` where the marker,
// centred at `x`, covers none of the keep-clear panels: just above or below one in the way, or
// `y` itself when nothing is in the way or there is no free place. From the last layout.
float RaceHints::ClearOfPanels(float x, float y) const {
    const RectTransform* parent = nextGate->parentRect();
    if (!parent) return y;
    const Rect p = parent->canvasRect(), m = nextGate->canvasRect();
    if (p.width <= 0 || p.height <= 0 || m.height <= 0) return y;
    constexpr float kGap = 6; // canvas units between the marker and a panel
    std::vector<Rect> panels; // each grown by the gap
    for (const RectTransform* r : keepClear)
        if (r && r->gameObject().activeInHierarchy()) {
            const Rect b = r->canvasRect();
            panels.emplace_back(b.x - kGap, b.y - kGap, b.width + 2 * kGap, b.height + 2 * kGap);
        }
    const float left = p.x + x * p.width - m.width * 0.5f, right = left + m.width, h = m.height;
    auto blocked = [&](float bottom) {
        return std::any_of(panels.begin(), panels.end(), [&](const Rect& b) {
            return right > b.xMin() && left < b.xMax() && bottom + h > b.yMin() && bottom < b.yMax();
        });
    };
    const float want = p.y + y * p.height;
    if (!blocked(want)) return y;
    float best = want, bestDistance = INFINITY;
    for (const Rect& b : panels)
        for (const float bottom : {b.yMax() + 0.5f, b.yMin() - h - 0.5f})
            if (bottom >= p.y && bottom + h <= p.yMax() && !blocked(bottom) &&
                std::fabs(bottom - want) < bestDistance) {
                bestDistance = std::fabs(bottom - want);
                best = bottom;
            }
    return (best - p.y) / p.height;
}

void RaceHints::UpdateNextGate() {
    if (!nextGate) return;
    const WaypointGroup* track = WaypointGroup::Instance();
    Camera* cam = SceneServices::MainCamera();
    const bool show =
        RaceManager::RaceStarted && _boat && !_boat->MatchComplete && track && cam && !track->WPs.empty();
    Show(&nextGate->gameObject(), show);
    if (!show) return;
    const WaypointGroup::Waypoint* gate = NextGate(*track, *_boat).to;
    if (!gate) return;
    const Vec3 at = gate->point + Vec3(0, 4, 0);
    Vec3 v = cam->WorldToViewportPoint(at);
    // Behind the camera the projection mirrors; the marker then holds the screen edge on the side
    // the gate is on, with an arrow.
    const Vec3 local = cam->transform().InverseTransformPoint(at);
    const char* arrow = "\xE2\x96\xBC"; // down-pointing triangle over the gate
    if (v.z < 0 || v.x < 0.04f || v.x > 0.96f) {
        const bool right = local.x > 0;
        v.x = right ? 0.96f : 0.04f;
        v.y = std::clamp(v.z < 0 ? 0.5f : v.y, 0.15f, 0.85f);
        arrow = right ? "\xE2\x96\xB6" : "\xE2\x97\x80";
        v.y = ClearOfPanels(v.x, v.y);
    }
    v.y = std::clamp(v.y, 0.08f, 0.92f);
    nextGate->SetAnchor({v.x, v.y});
    nextGate->anchoredPosition = {0, 0};
    if (nextGateArrow && _arrow != arrow) {
        _arrow = arrow;
        nextGateArrow->SetText(_arrow);
    }
    const int metres = static_cast<int>(std::lround((_boat->transform().position() - gate->point).Length()));
    if (nextGateDistance && metres != _shownGateMetres) {
        _shownGateMetres = metres;
        nextGateDistance->SetText(std::to_string(metres) + " m");
    }
}

} // namespace Skerrow::UI
