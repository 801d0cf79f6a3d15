#include "diagnostics/PerformanceOverlay.h"

#include "platform/core/ProcessStats.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderTimings.h"
#include "platform/scene/Assets.h"
#include "platform/ui/Ui.h"

namespace Skerrow::Diagnostics {
namespace {

GameObject& Panel(Runtime& rt, Transform& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject& go = rt.CreateObject(name, &parent.gameObject().scene());
    go.transform().SetParent(&parent, false);
    RectTransform& r = go.AddComponent<RectTransform>();
    r.SetAnchor(anchor);
    r.pivot = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    UiImage& back = go.AddComponent<UiImage>();
    back.color = {0, 0, 0, 0.55f};
    back.shape = ImageShape::Rounded;
    back.cornerRadius = 6;
    back.raycastTarget = false;
    return go;
}

Label& Text(Runtime& rt, Transform& parent, const char* name, float fontSize, Vec2 pos, Vec2 size,
            TextAlign align = TextAlign::Left) {
    GameObject& go = rt.CreateObject(name, &parent.gameObject().scene());
    go.transform().SetParent(&parent, false);
    RectTransform& r = go.AddComponent<RectTransform>();
    r.SetAnchor({0, 1});
    r.pivot = {0, 1};
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    Label& l = go.AddComponent<Label>();
    l.fontSize = fontSize;
    l.align = align;
    l.valign = TextVAlign::Top;
    l.overflow = TextOverflow::Wrap;
    l.color = {1, 1, 1, 1};
    // The panels already darken what is behind; a drop shadow would draw every glyph twice.
    l.effect = TextEffect::None;
    return l;
}

} // namespace

void PerformanceOverlay::RegisterTemplate(Runtime& rt) {
    rt.System<Assets>().RegisterTemplate(kTemplateAddress,
                                         [](GameObject& root) { root.AddComponent<PerformanceOverlay>(); });
}

void PerformanceOverlay::Start() {
    std::array<bool, 5> known{};
    for (size_t i = 0; i < known.size(); ++i)
        known[i] = RenderTimings::IsMarker(MiniProfiler::MarkerNames()[i]);
    profiler_ = std::make_unique<MiniProfiler>(known);
    profiler_->m_Enable = false;
    if (startVisible) SetVisible(true);
}

void PerformanceOverlay::OnDestroy() {
    if (visible_) RenderTimings::SetEnabled(false);
}

void PerformanceOverlay::Build() {
    built_ = true;
    Runtime& rt = gameObject().runtime();
    GameObject& canvas = rt.CreateObject("[Performance Overlay]", &rt.persistentScene());
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>().sortOrder = 1000; // over the HUD and the menus
    canvas_ = &canvas;
    Transform& root = canvas.transform();
    // The timings: a panel at the top left, titled by the batcher switch.
    GameObject& prof = Panel(rt, root, "Profiler", {0, 1}, {24, -136}, {400, 200}); // under the HUD's top row
    profilerTitle_ = &Text(rt, prof.transform(), "Title", 15, {10, -6}, {380, 20});
    profilerTitle_->bold = true;
    profilerText_ = &Text(rt, prof.transform(), "Stats", 14, {10, -28}, {380, 170});
    // Frame rate and memory at the top right.
    GameObject& stats = Panel(rt, root, "Stats", {1, 1}, {-24, -136}, {260, 86});
    fpsText_ = &Text(rt, stats.transform(), "FPS", 18, {10, -6}, {240, 22});
    fpsText_->bold = true;
    fpsText_->SetText("0 FPS");
    statsText_ = &Text(rt, stats.transform(), "Frame", 14, {10, -30}, {240, 54});
}

void PerformanceOverlay::SetVisible(bool on) {
    if (on && !built_) Build();
    if (on && !visible_) sinceStatsText_ = kStatsTextPeriod; // fresh figures as soon as it shows
    visible_ = on;
    if (canvas_) canvas_->SetActive(on);
    if (profiler_) profiler_->m_Enable = on;
    RenderTimings::SetEnabled(on);
}

void PerformanceOverlay::Update() {
    if (!RenderPipeline::available()) return;
    Runtime& rt = gameObject().runtime();
    if (rt.System<InputSystem>().GetKeyDown(Key::F3)) SetVisible(!visible_);
    const float dt = rt.deltaTime(), udt = rt.unscaledDeltaTime();
    std::array<MiniProfiler::Sample, 5> marks{};
    if (visible_)
        for (size_t i = 0; i < marks.size(); ++i) {
            const MarkerTiming t = RenderTimings::Last(MiniProfiler::MarkerNames()[i]);
            marks[i] = {t.milliseconds, t.count};
        }
    profiler_->Frame(udt, marks);
    if (!visible_) return;
    // Every frame is counted, but texts are only set when they change: a changed label is laid
    // out and its glyphs rebuilt. The frame-time panel changes every frame, so it is written a
    // few times a second, with the memory read then (a file read and a driver query each).
    stats_.AddSample(dt);
    sinceStatsText_ += udt;
    if (sinceStatsText_ >= kStatsTextPeriod) {
        sinceStatsText_ = 0;
        statsText_->SetText(stats_.Format(ProcessResidentBytes(), RenderTimings::DriverMemoryBytes()));
    }
    if (fps_.Frame(dt)) fpsText_->SetText(fps_.text());
    const bool batcher = RenderPipeline::settings().useSRPBatcher;
    if (profilerTitle_->text().empty() || batcher != titleBatcher_) {
        titleBatcher_ = batcher;
        profilerTitle_->SetText(MiniProfiler::Title(batcher));
    }
    profilerText_->SetText(profiler_->label()); // equal text: a comparison only
}

} // namespace Skerrow::Diagnostics
