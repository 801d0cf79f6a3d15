#pragma once
// PerformanceOverlay: the three diagnostics read-outs on screen, over everything else. F3 shows
// and hides them (or `--overlay` shows them from the start). Top left the render timings
// (MiniProfiler) under the shader-batcher title; top right the frame rate (FPSCounter) and the
// frame-time and memory panel (PerfomanceStats).
//
// A manager: made once at start-up and kept for the run. While hidden it only counts frames;
// the renderer's GPU timing runs only while it is shown. Without a renderer it does nothing.
#include <memory>

#include "diagnostics/PerformanceStats.h"
#include "platform/scene/Managers.h"

namespace Skerrow {
class Label;
class Runtime;
} // namespace Skerrow

namespace Skerrow::Diagnostics {

class PerformanceOverlay : public Manager {
public:
    static constexpr const char* kTemplateAddress = "PerformanceOverlay";
    static void RegisterTemplate(Runtime& rt);
    /// Shown from the start (the `--overlay` switch).
    static inline bool startVisible = false;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void SetVisible(bool on);
    bool visible() const { return visible_; }
    /// Seconds between two writes of the frame-time and memory panel.
    static constexpr float kStatsTextPeriod = 0.25f;

private:
    void Build();
    bool visible_ = false;
    bool built_ = false;
    bool titleBatcher_ = false;
    float sinceStatsText_ = 0;
    GameObject* canvas_ = nullptr;
    Label* profilerTitle_ = nullptr;
    Label* profilerText_ = nullptr;
    Label* fpsText_ = nullptr;
    Label* statsText_ = nullptr;
    std::unique_ptr<MiniProfiler> profiler_;
    PerfomanceStats stats_;
    FPSCounter fps_;
};

} // namespace Skerrow::Diagnostics
