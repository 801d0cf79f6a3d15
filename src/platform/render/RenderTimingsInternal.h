#pragma once
// platform/render/RenderTimingsInternal: INTERNAL to platform/render. The renderer's side of
// RenderTimings: a frame boundary and scoped marks around its steps.
namespace Skerrow::detail {

enum class Marker { Frame = 0, Culling = 1, Shadows = 2, Draw = 3, Post = 4 };
inline constexpr int kMarkerCount = 5;

/// Reads back the oldest frame of the ring (when its queries are in) and starts a new one.
void TimingsBeginFrame();
/// -1 when not measuring.
int TimingBegin(Marker marker);
/// The end of a TimingBegin; every begun mark must be ended before the frame's slot is read.
void TimingEnd(int token);

class TimingScope {
public:
    explicit TimingScope(Marker m, bool on = true) : token_(on ? TimingBegin(m) : -1) {}
    ~TimingScope() { End(); }
    void End() {
        TimingEnd(token_);
        token_ = -1;
    }
    TimingScope(const TimingScope&) = delete;
    TimingScope& operator=(const TimingScope&) = delete;

private:
    int token_;
};

} // namespace Skerrow::detail
