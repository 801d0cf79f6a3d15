#include "race/WaypointGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Assets.h"
#include "race/CourseData.h"

namespace Skerrow {

namespace {
// r(t, n) = t - floor(t / n) * n, clamped to 0..n: the wrap that maps -1 to n - 1 and n to 0.
int WrapIndex(float t, int n) {
    const float nf = static_cast<float>(n);
    const float r = std::clamp(t - std::floor(t / nf) * nf, 0.0f, nf);
    const int p = static_cast<int>(r);
    return p >= n ? n - 1 : p; // r reaches n only through rounding of a tiny negative t
}
} // namespace

WaypointGroup::WaypointGroup() {
    StartingPositions.fill(Mat4::Zero());
}

WaypointGroup::~WaypointGroup() {
    if (instance_ == this) instance_ = nullptr;
}

void WaypointGroup::Awake() {
    instance_ = this;
    CalculateTrackDistance();
}

void WaypointGroup::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

void WaypointGroup::SetCourse(const CourseData& course) {
    WPs.clear();
    for (const CourseWaypoint& c : course.waypoints) {
        auto wp = std::make_unique<Waypoint>(c.point, c.width);
        wp->rotation = c.rotation;
        wp->index = c.index;
        wp->isCheckpoint = c.isCheckpoint;
        WPs.push_back(std::move(wp));
    }
    loop = course.loop;
    length = course.length;
    CalculateTrackDistance();
}

WaypointGroup::Waypoint& WaypointGroup::AddWaypoint(const Waypoint& wp) {
    WPs.push_back(std::make_unique<Waypoint>(wp));
    return *WPs.back();
}

float WaypointGroup::CalculateTrackDistance() {
    const int n = count();
    float sum = 0;
    for (int i = 0; i + 1 < n; ++i)
        sum += Vec3::Distance(WPs[i]->point, WPs[i + 1]->point);
    if (loop && n > 1) sum += Vec3::Distance(WPs.front()->point, WPs.back()->point);
    if (sum <= 0) return sum; // every waypoint in one place: no shares to give
    float running = 0;
    for (int i = 1; i < n; ++i) {
        running += Vec3::Distance(WPs[i - 1]->point, WPs[i]->point) / sum;
        WPs[i]->normalizedDistance = running;
    }
    return sum;
}

WaypointGroup::Waypoint* WaypointGroup::GetWaypoint(int index) const {
    const int n = count();
    if (n == 0) return nullptr;
    return WPs[static_cast<size_t>(WrapIndex(static_cast<float>(index), n))].get();
}

int WaypointGroup::GetWaypointIndex(const Waypoint* wp) const {
    for (int i = 0; i < count(); ++i)
        if (WPs[i].get() == wp) return i;
    return -1;
}

WaypointGroup::Waypoint* WaypointGroup::GetTriggersWaypoint(const BoxCollider* trigger) const {
    auto it = _triggerPairs.find(trigger);
    return it == _triggerPairs.end() ? nullptr : it->second;
}

WaypointGroup::Waypoint* WaypointGroup::GetNextCheckpoint(int index) const {
    for (const auto& [key, wp] : _checkpointPairs)
        if (key > index) return wp;
    return count() > 0 ? WPs.front().get() : nullptr;
}

Vec3 WaypointGroup::GetWaypointDestination(int index) const {
    const Waypoint* w = GetWaypoint(index);
    if (!w) return {};
    return w->point + Random::InsideUnitSphere() * w->width;
}

WaypointGroup::Waypoint* WaypointGroup::GetClosestWaypoint(const Vec3& point) const {
    // Every boat asks this every frame: one pass, keeping the first of equal distances.
    Waypoint* best = nullptr;
    float bestDistance = 0;
    for (const auto& wp : WPs) {
        const float d = Vec3::Distance(point, wp->point);
        if (!best || d < bestDistance) {
            best = wp.get();
            bestDistance = d;
        }
    }
    return best;
}

Vec3 WaypointGroup::FindNearestPointOnLine(const Vec3& start, const Vec3& end, const Vec3& point) {
    const Vec3 d = end - start;
    const float len = d.Length();
    const Vec3 u = len > 0.00001f ? d * (1.0f / len) : Vec3::Zero();
    const float t = std::clamp(Vec3::Dot(point - start, u), 0.0f, len);
    return start + u * t;
}

Vec3 WaypointGroup::GetClosestPointOnPath(const Vec3& point,
                                          std::pair<Waypoint*, Waypoint*>& wpIndices) const {
    Waypoint* c = GetClosestWaypoint(point);
    if (!c) {
        wpIndices = {nullptr, nullptr};
        return point;
    }
    Waypoint* n = GetNextWaypoint(c);
    Waypoint* p = GetPreviousWaypoint(c);
    const Vec3 a = FindNearestPointOnLine(c->point, n->point, point);
    const Vec3 b = FindNearestPointOnLine(c->point, p->point, point);
    if (Vec3::Distance(point, a) < Vec3::Distance(point, b)) {
        wpIndices = {c, n};
        return a;
    }
    wpIndices = {p, c};
    return b;
}

float WaypointGroup::GetPercentageAroundTrack(const Vec3& point) const {
    std::pair<Waypoint*, Waypoint*> seg;
    const Vec3 q = GetClosestPointOnPath(point, seg);
    if (!seg.first) return 0;
    const float s = seg.first->normalizedDistance;
    const float e = seg.second->normalizedDistance <= 0 ? 1.0f : seg.second->normalizedDistance;
    const float denom = length * (e - s);
    // A zero length or a segment of no share gives no fraction to add (instead of a NaN).
    const float f = denom != 0 ? Vec3::Distance(q, seg.first->point) / denom : 0.0f;
    return s + (e - s) * std::clamp(f, 0.0f, 1.0f);
}

Mat4 WaypointGroup::GetClosestPointOnWaypoint(const Vec3& point) const {
    const int n = count();
    if (n < 2) {
        const Vec3 at = n == 1 ? WPs.front()->point : point;
        return Mat4::TRS({at.x, 0, at.z}, Quat::Identity(), Vec3::One());
    }
    // The nearest point of any segment, in running order (so a reverse race, whose list is already
    // reversed, faces the reverse way). Pairing the two nearest waypoints instead breaks at the
    // start, where the first and last list positions meet.
    auto flat = [](const Vec3& v) { return Vec3{v.x, 0, v.z}; };
    const Vec3 at = flat(point);
    const int segments = loop ? n : n - 1;
    Vec3 best = flat(WPs.front()->point), dir{};
    float bestDistance = INFINITY;
    for (int i = 0; i < segments; ++i) {
        const Vec3 a = flat(WPs[static_cast<size_t>(i)]->point);
        const Vec3 b = flat(WPs[static_cast<size_t>((i + 1) % n)]->point);
        if ((b - a).Length() <= 0.00001f) continue; // two waypoints in one place: no direction
        const Vec3 q = FindNearestPointOnLine(a, b, at);
        const float distance = Vec3::Distance(q, at);
        if (distance < bestDistance) { // ties keep the earlier segment
            bestDistance = distance;
            best = q;
            dir = b - a;
        }
    }
    const Quat facing =
        dir.Length() > 0 ? Quat::LookRotation(dir.Normalized(), Vec3::Up()) : Quat::Identity();
    return Mat4::TRS(best, facing, Vec3::One());
}

std::array<Mat4, 4>& WaypointGroup::GetStartPositions() {
    if (WPs.empty()) return StartingPositions;
    const Vec3 base = WPs.front()->point + Vec3{0, 1, 0};
    Quat rot = WPs.front()->rotation;
    if (Reverse) rot = rot * Quat::AngleAxis(180, Vec3::Up());
    const Mat4 origin = Mat4::TRS(base, rot, Vec3::One());
    for (int i = 0; i < static_cast<int>(StartingPositions.size()); ++i) {
        const float x = i % 2 == 0 ? 3.0f : -3.0f;
        StartingPositions[static_cast<size_t>(i)] = origin * Mat4::Translate({x, 0, -(5.0f * i + 4.0f)});
    }
    return StartingPositions;
}

void WaypointGroup::Setup(bool reversed) {
    // Fewer than two waypoints make no course; the queries still answer safely.
    if (count() < 2) Log::Warning("WaypointGroup: a course needs at least two waypoints");
    Reverse = reversed;
    if (reversed && WPs.size() > 1) {
        // [w0, w1, ..., wn-1] -> [w0, wn-1, ..., w1]: the start stays first, the rest run backwards.
        std::reverse(WPs.begin(), WPs.end());
        std::rotate(WPs.rbegin(), WPs.rbegin() + 1, WPs.rend());
        // Shares must follow the running order: with the authored ones they fall along most
        // segments, lap shares stop growing and the ranking of a reverse race goes wrong.
        CalculateTrackDistance();
    }
    Runtime& rt = gameObject().runtime();
    for (BoxCollider* old : _triggers) // a second Setup replaces the gates of the first
        if (old) rt.Destroy(old->gameObject());
    _triggerPairs.clear();
    _checkpointPairs.clear();
    _triggers.assign(WPs.size(), nullptr);
    for (int k = 0; k < count(); ++k) {
        Waypoint* wp = WPs[static_cast<size_t>(k)].get();
        GameObject& go = rt.CreateObject("wp" + std::to_string(k) + "_trigger", &gameObject().scene());
        go.SetTag(gameObject().tag()); // boats accept only gates tagged "waypoint"
        go.transform().SetPositionAndRotation(wp->point, wp->rotation);
        auto& box = go.AddComponent<BoxCollider>();
        box.SetIsTrigger(true);
        box.SetSize({2.1f * wp->width, 50, 0.5f}); // across, up, along the course
        _triggers[static_cast<size_t>(k)] = &box;
        _triggerPairs[&box] = wp;
        wp->Trigger = &box;
        if (k == 0 || wp->isCheckpoint) {
            _checkpointPairs[k] = wp;
            if (!checkpoint.empty()) StartRoutine(CreateCheckpoint(wp, k == 0));
        }
    }
    GetStartPositions();
}

Routine WaypointGroup::CreateCheckpoint(Waypoint* wp, bool start) {
    auto op = gameObject().runtime().System<Assets>().InstantiateAsync(checkpoint, nullptr, wp->point,
                                                                       wp->rotation);
    GameObject* marker = co_await op;
    if (!marker) co_return; // an unknown address is logged by the asset service
    const float s = (wp->width + 1) / 6;
    marker->transform().SetLocalScale({s, s, s});
    if (!start) co_return;
    for (MeshRenderer* renderer : marker->GetComponentsInChildren<MeshRenderer>()) // near and far
        if (auto material = renderer->material()) {
            material->SetColor("_Color", ColorRGBA::Red());
            material->SetFloat("_Chequer", 1); // the start and finish line's banner
        }
}

} // namespace Skerrow
