/*
 * Turns raw per-frame figures into text blocks for the screen. Each class keeps its own running
 * state between frames and builds its text from that: PerfomanceStats on request, the other two
 * when about a second of frame time has added up. Nothing here reads a clock; seconds are measured
 * by summing the delta times callers pass in, so a frame that is not reported is missing from the
 * figures. The free functions at the top shape the numbers.
 */
#include "diagnostics/PerformanceStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Skerrow::Diagnostics {

// Formats the absolute value, then puts back the sign and the digits before the point. Only the
// '0' characters before the dot set the minimum digit count: with "00.00", 5 prints as "5.00" and
// is padded to "05.00".
std::string FormatNumber(double value, std::string_view format) {
    const size_t dot = format.find('.');
    const std::string_view intPart = format.substr(0, dot);
    const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(format.size() - dot - 1);
    const int minDigits = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
    if (!std::isfinite(value)) return value != value ? "NaN" : value > 0 ? "∞" : "-∞";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string s = buf;
    std::string whole = s.substr(0, s.find('.'));
    std::string frac = decimals > 0 ? s.substr(s.find('.') + 1) : "";
    // Optional digits drop a leading zero; mandatory ones pad.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (static_cast<int>(whole.size()) < minDigits)
        whole.insert(whole.begin(), '0');
    // The sign stays only if a nonzero digit survived rounding: -0.001 at two decimals comes out
    // unsigned.
    const bool negative = value < 0 && (s.find_first_not_of("0.") != std::string::npos);
    return (negative ? "-" : "") + whole + (decimals > 0 ? "." + frac : "");
}

std::string FormatFixed2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// Commas go in from the right, so earlier positions stay valid: 1234567.89 has its dot at 7 and
// gets commas at 4, then 1. The minus is taken off first, or -123.45 would become "-,123.45".
std::string FormatGrouped(double value) {
    std::string s = FormatFixed2(value);
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    const size_t dot = s.find('.');
    for (long i = static_cast<long>(dot) - 3; i > 0; i -= 3)
        s.insert(static_cast<size_t>(i), ",");
    return (negative ? "-" : "") + s;
}

const std::string& PerfomanceStats::Frame(float deltaTime, double processBytes,
                                          std::optional<double> gpuBytes) {
    AddSample(deltaTime);
    return Format(processBytes, gpuBytes);
}

void PerfomanceStats::AddSample(float deltaTime) {
    samples_.push_front(deltaTime);
    // One sample is added per call, so at most one, the oldest at the back, has to go.
    if (static_cast<int>(samples_.size()) > totalSamples) samples_.erase(samples_.begin() + totalSamples);
}

// The rate is the inverse of the mean time, not a mean of rates: frames of 10 ms and 30 ms average
// 20 ms and read as 50 fps. A mean of zero shows a rate of ".00" instead of dividing by it. The
// returned reference is to text_, which the next call overwrites.
const std::string& PerfomanceStats::Format(double processBytes, std::optional<double> gpuBytes) {
    text_.clear();
    if (samples_.empty()) return text_;
    double mean = 0;
    const double w = 1.0 / static_cast<double>(samples_.size());
    for (float s : samples_)
        mean += w * s;
    text_ += "Total time:" + FormatNumber(mean * 1000.0, "00.00") +
             "ms fps:" + FormatNumber(mean > 0 ? 1.0 / mean : 0.0, "###.00") + "\n";
    text_ += "Total Memory:" + FormatNumber(processBytes / 1000000.0, "##.00") + "Mbs\n";
    text_ += "GPU Memory:" +
             (gpuBytes ? FormatNumber(*gpuBytes / 1000000.0, "##.00") + "Mbs" : std::string("n/a")) + "\n";
    return text_;
}

bool FPSCounter::Frame(float deltaTime) {
    ++frames;
    elapsedTime += deltaTime;
    if (elapsedTime < 1.0f) return false;
    text_ = std::to_string(frames) + " FPS";
    frames = 0;
    // The excess carries over, so windows do not drift: closing at 1.02 s starts the next one at
    // 0.02 s.
    elapsedTime -= 1.0f;
    return true;
}

// The order must match the Markers enum, because Frame picks its entries by those indices.
const std::array<const char*, 5>& MiniProfiler::MarkerNames() {
    static const std::array<const char*, 5> names{"RenderLoop.Frame", "CullScriptable",
                                                  "Shadows.ExecuteDrawShadows", "RenderLoop.ScheduleDraw",
                                                  "Render PostProcessing Effects"};
    return names;
}

MiniProfiler::MiniProfiler(const std::array<bool, 5>& known) {
    for (size_t i = 0; i < recordersList.size(); ++i) {
        recordersList[i].name = MarkerNames()[i];
        recordersList[i].hasRecorder = known[i];
    }
    Reset();
}

// Clears the one-second window only. The frame-time ring, the total frame count and the minimum
// and maximum carry on across windows.
void MiniProfiler::Reset() {
    m_statsLabel = "Gathering data...";
    m_frameCount = 0;
    m_AccDeltaTime = 0;
    for (RecorderEntry& e : recordersList) {
        e.accTime = 0;
        e.callCount = 0;
    }
}

std::string MiniProfiler::Title(bool batcherOn) {
    return batcherOn ? "(SRP batcher ON)" : "(SRP batcher OFF)";
}

void MiniProfiler::Frame(float dt, const std::array<Sample, 5>& markers) {
    // Every frame's time goes into the ring, shown or not: the average is over the last frames
    // counted, and frames while hidden left zeros in it (after a minute hidden, 40 ms frames read
    // as an average under 1 ms).
    m_frameTimes[static_cast<size_t>(m_totalFrames % kFrameTimeCount)] = dt;
    if (m_Enable) {
        m_AccDeltaTime += dt;
        ++m_frameCount;
        // m_frameCount restarts with each window, so the first ten frames of every window are left
        // out of the minimum and maximum.
        if (m_frameCount >= 11) {
            m_minFrameTime = std::min(m_minFrameTime, dt);
            m_maxFrameTime = std::max(m_maxFrameTime, dt);
        }
        for (size_t i = 0; i < recordersList.size(); ++i) {
            if (!recordersList[i].hasRecorder) continue;
            recordersList[i].accTime += static_cast<float>(markers[i].milliseconds);
            recordersList[i].callCount += markers[i].count;
        }
        if (m_AccDeltaTime >= kAverageStatDuration) {
            // The average over the ring is only shown here, so it is only summed here.
            const int n = std::clamp(m_totalFrames, 0, kFrameTimeCount);
            double average = 0;
            // A very first frame of a second or more gets here with m_totalFrames still 0; the
            // average then stays 0 instead of dividing by zero.
            if (n > 0) {
                double sum = 0;
                for (int i = 0; i < n; ++i)
                    sum += m_frameTimes[static_cast<size_t>(i)];
                average = sum / n * 1000.0;
            }
            // Turns window sums into per-frame means: 120 ms over 60 frames shows as 2.00ms.
            const double k = 1.0 / m_frameCount;
            const auto& r = recordersList;
            std::string s;
            s += "Rendering Loop Main Thread:" + FormatGrouped(r[kRenderloop].accTime * k) + "ms\n";
            s += "    Culling:" + FormatGrouped(r[kCulling].accTime * k) + "ms\n";
            s += "    Shadows:" + FormatGrouped(r[kShadows].accTime * k) + "ms\n";
            s += "    Draws:" + FormatFixed2(r[kDraw].accTime * k) + "ms\n";
            s += "    PostProcessing:" + FormatFixed2(r[kPost].accTime * k) + "ms\n";
            s += "Total: " + FormatFixed2(m_AccDeltaTime * 1000.0 * k) + "ms (" +
                 std::to_string(static_cast<int>(m_frameCount / m_AccDeltaTime)) + " FPS)\n";
            s += "Average:" + FormatFixed2(average) + "ms\n";
            s += "Minimum:" + FormatFixed2(m_minFrameTime * 1000.0) + "ms\n";
            s += "Maximum:" + FormatFixed2(m_maxFrameTime * 1000.0) + "ms\n";
            // Reset also writes the "Gathering data..." label, so the new text has to be assigned
            // after it.
            Reset();
            m_statsLabel = s;
        }
    }
    ++m_totalFrames;
}

} // namespace Skerrow::Diagnostics
