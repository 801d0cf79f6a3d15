#include "water/WakeGenerator.h"

#include "platform/core/Runtime.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Shader.h"
#include "platform/scene/Assets.h"

namespace WaterSystem {

using namespace Skerrow;

namespace {

constexpr float kDriftSpeed = 3.0f; // metres per second for a level boat

std::shared_ptr<Material> WakeMaterial() {
    static std::weak_ptr<Material> cached;
    if (auto m = cached.lock()) return m;
    auto m = std::make_shared<Material>(Shader::Find("Skerrow/WakeLine"), "WakeLine");
    cached = m;
    return m;
}

} // namespace

void RegisterWakeLineTemplate(Assets& assets, const std::string& address) {
    assets.RegisterTemplate(address, [](GameObject& root) {
        auto& line = root.AddComponent<LineRenderer>();
        line.alignment = LineAlignment::TransformZ; // the template is placed turned 90 degrees about x
        line.textureMode = LineTextureMode::Tile;
        line.widthMultiplier = 1.1f;
        // Narrow at the hull, spreading as it ages.
        line.widthCurve = Math::AnimationCurve({{0.0f, 0.35f}, {0.25f, 0.8f}, {1.0f, 1.6f}});
        line.colorGradient = Math::Gradient({{{1, 1, 1, 1}, 0}, {{1, 1, 1, 1}, 1}},
                                            {{0.0f, 0.0f}, {0.75f, 0.08f}, {0.4f, 0.45f}, {0.0f, 1.0f}});
    });
}

WakeGenerator::WakePoint WakeGenerator::CreateWakePoint(const Vec3& position, int sign) const {
    WakePoint p(position);
    const Vec3 right = transform().right();
    p.dir = Vec3(right.x * static_cast<float>(sign), 0, right.z * static_cast<float>(sign));
    return p;
}

void WakeGenerator::OnEnable() {
    for (size_t i = 0; i < wakes.size(); ++i)
        StartRoutine(GenerateWake(i));
}

Routine WakeGenerator::GenerateWake(size_t wakeIndex) {
    Assets& assets = gameObject().runtime().System<Assets>();
    for (int i = 0; i < 2; ++i) {
        WakeLine line;
        // Made under the boat so that it lands in the boat's scene (and goes with it), then let go.
        GameObject* go =
            co_await assets.InstantiateAsync(wakePrefab, &transform(), Vec3(0, 0, 0), Quat::Euler(90, 0, 0));
        if (!go) co_return; // an unknown template, or the boat went: the wake stays without lines
        go->transform().SetParent(nullptr, true);
        _lrs.push_back(go);
        line.lineRenderer = go->GetComponent<LineRenderer>();
        line.points.reserve(64);
        if (wakeIndex < wakes.size()) wakes[wakeIndex].lines.push_back(std::move(line));
    }
}

void WakeGenerator::OnDisable() {
    Runtime& rt = gameObject().runtime();
    for (size_t i = _lrs.size(); i-- > 0;)
        if (_lrs[i] && !_lrs[i]->destroyed()) rt.Destroy(*_lrs[i]);
    _lrs.clear();
    // A generator enabled again starts its trails anew rather than leaving every wake stuck with
    // four line records, two of them pointing at destroyed lines.
    for (Wake& w : wakes)
        w.lines.clear();
}

void WakeGenerator::Update() {
    // The trails only feed the picture; the lines stay loaded but empty.
    if (gameObject().runtime().unseen()) return;
    const float dt = gameObject().runtime().deltaTime();
    const bool drawing = RenderPipeline::available();
    for (Wake& w : wakes) {
        if (w.lines.size() != 2) continue;
        if (drawing)
            for (WakeLine& l : w.lines)
                if (l.lineRenderer && !l.lineRenderer->sharedMaterial())
                    l.lineRenderer->SetSharedMaterial(WakeMaterial());
        DoWake(-1, w, w.lines[0], dt);
        DoWake(+1, w, w.lines[1], dt);
    }
}

void WakeGenerator::DoWake(int side, Wake& wake, WakeLine& line, float dt) {
    Vec3 e = transform().TransformPoint(
        Vec3(wake.origin.x * static_cast<float>(side), wake.origin.y, wake.origin.z));
    e.y = 0;
    auto& pts = line.points;
    if (pts.empty() || (pts.front().pos - e).Length() > genDistance)
        pts.insert(pts.begin(), CreateWakePoint(e, side));
    // Oldest to newest, removing in place.
    for (size_t i = pts.size(); i-- > 0;) {
        WakePoint& p = pts[i];
        if (p.age > maxAge) {
            pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        p.age += dt;
        p.pos += p.dir * (dt * kDriftSpeed);
    }
    if (!line.lineRenderer) return;
    LineRenderer& lr = *line.lineRenderer;
    const int n = static_cast<int>(pts.size());
    lr.SetPositionCount(n + 1);
    lr.SetPosition(0, e);
    for (int i = 0; i < n; ++i)
        lr.SetPosition(i + 1, pts[static_cast<size_t>(i)].pos);
}

} // namespace WaterSystem
