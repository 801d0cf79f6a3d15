#include "platform/render/RenderTimings.h"

#include <array>
#include <vector>

#include "platform/render/GLInternal.h"
#include "platform/render/RenderTimingsInternal.h"

namespace Skerrow {
namespace {

constexpr std::array<std::string_view, detail::kMarkerCount> kNames{
    "RenderLoop.Frame", "CullScriptable", "Shadows.ExecuteDrawShadows", "RenderLoop.ScheduleDraw",
    "Render PostProcessing Effects"};
constexpr int kRing = 3; // timed frames in flight before a slot's queries are read back
// Each timestamp costs the software rasteriser some 20 us of the drawing thread (it is recorded
// into every tile of the target), so one frame in this many is timed. The read-outs average
// over a second: a quarter of its frames are plenty.
constexpr int kStride = 4;

struct Pending {
    int marker;
    GLuint begin, end;
};

struct State {
    bool enabled = false;
    bool timing = false; // this frame takes queries
    int frameIndex = 0;
    uint64_t generation = 0;
    // What the device offers, asked once per device: the version and extension lookups parse
    // the driver's strings each time.
    uint64_t checkedGeneration = 0;
    bool hasQueries = false, hasMemoryInfo = false;
    std::array<std::vector<Pending>, kRing> frames;
    std::array<GLuint, kRing> newest{}; // each slot's last query issued: timestamps land in order
    int current = 0;
    std::vector<GLuint> pool;
    std::array<MarkerTiming, detail::kMarkerCount> last{};
};

State& S() {
    static State s;
    return s;
}

int IndexOf(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}

GLuint Query(State& s) {
    if (s.pool.empty()) {
        GLuint q[16];
        glGenQueries(16, q);
        s.pool.assign(q, q + 16);
    }
    const GLuint q = s.pool.back();
    s.pool.pop_back();
    return q;
}

void Check(State& s) {
    if (s.checkedGeneration == gl::Generation()) return;
    s.checkedGeneration = gl::Generation();
    s.hasQueries = s.checkedGeneration != 0 && epoxy_gl_version() >= 33;
    s.hasMemoryInfo = s.checkedGeneration != 0 && epoxy_has_gl_extension("GL_NVX_gpu_memory_info");
}

bool Usable() {
    State& s = S();
    Check(s);
    return s.hasQueries;
}

} // namespace

bool RenderTimings::IsMarker(std::string_view name) {
    return IndexOf(name) >= 0;
}
void RenderTimings::SetEnabled(bool on) {
    S().enabled = on;
}
bool RenderTimings::enabled() {
    return S().enabled;
}
bool RenderTimings::supported() {
    return Usable();
}
MarkerTiming RenderTimings::Last(std::string_view name) {
    const int i = IndexOf(name);
    return i < 0 ? MarkerTiming{} : S().last[static_cast<size_t>(i)];
}

std::optional<double> RenderTimings::DriverMemoryBytes() {
    State& s = S();
    Check(s);
    if (!s.hasMemoryInfo) return std::nullopt;
    GLint total = 0, available = 0; // kilobytes
    glGetIntegerv(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &total);
    glGetIntegerv(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &available);
    return static_cast<double>(total - available) * 1024.0;
}

namespace detail {

void TimingsBeginFrame() {
    State& s = S();
    s.timing = false;
    if (!s.enabled || !Usable()) return;
    if (s.generation != gl::Generation()) { // a new device: the old names are gone
        for (auto& f : s.frames)
            f.clear();
        s.newest = {};
        s.pool.clear();
        s.generation = gl::Generation();
    }
    s.timing = s.frameIndex++ % kStride == 0;
    if (!s.timing) return;
    s.current = (s.current + 1) % kRing;
    std::vector<Pending>& slot = s.frames[static_cast<size_t>(s.current)];
    GLuint& newest = s.newest[static_cast<size_t>(s.current)];
    if (!slot.empty() && newest != 0) {
        GLint ready = 0;
        glGetQueryObjectiv(newest, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (ready) {
            std::array<MarkerTiming, kMarkerCount> sum{};
            for (const Pending& p : slot) {
                if (p.end == 0) continue; // switched off between its begin and its end
                GLuint64 a = 0, b = 0;
                glGetQueryObjectui64v(p.begin, GL_QUERY_RESULT, &a);
                glGetQueryObjectui64v(p.end, GL_QUERY_RESULT, &b);
                sum[static_cast<size_t>(p.marker)].milliseconds +=
                    b > a ? static_cast<double>(b - a) / 1e6 : 0.0;
                ++sum[static_cast<size_t>(p.marker)].count;
            }
            s.last = sum;
        }
        // Not back yet: that frame is skipped rather than waited for.
        for (const Pending& p : slot) {
            s.pool.push_back(p.begin);
            if (p.end != 0) s.pool.push_back(p.end);
        }
    }
    slot.clear();
    newest = 0;
}

int TimingBegin(Marker marker) {
    State& s = S();
    if (!s.enabled || !s.timing) return -1;
    std::vector<Pending>& slot = s.frames[static_cast<size_t>(s.current)];
    const GLuint q = Query(s);
    glQueryCounter(q, GL_TIMESTAMP);
    s.newest[static_cast<size_t>(s.current)] = q;
    slot.push_back({static_cast<int>(marker), q, 0});
    return static_cast<int>(slot.size()) - 1;
}

void TimingEnd(int token) {
    State& s = S();
    if (token < 0 || !s.enabled || !s.timing) return;
    std::vector<Pending>& slot = s.frames[static_cast<size_t>(s.current)];
    if (static_cast<size_t>(token) >= slot.size()) return;
    const GLuint q = Query(s);
    glQueryCounter(q, GL_TIMESTAMP);
    s.newest[static_cast<size_t>(s.current)] = q;
    slot[static_cast<size_t>(token)].end = q;
}

} // namespace detail
} // namespace Skerrow
