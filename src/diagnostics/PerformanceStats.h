#pragma once
// Diagnostics read-outs: frame time, frame rate, memory and render timings.
//
//   PerfomanceStats  mean frame time, frame rate and memory over the last 250 frames
//   FPSCounter       frames counted in the last whole second
//   MiniProfiler     per-second averages of five render timings and the frame-time statistics
//   FormatNumber     the "00.00" / "###.00" style formats the read-outs use
//
// The classes hold the arithmetic and the texts; PerformanceOverlay (diagnostics/PerformanceOverlay.h)
// feeds them each frame and puts their texts on screen. None of them affects the game.
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace Skerrow::Diagnostics {

/// A custom numeric format: '0' a digit always shown, '#' a digit shown when significant, one '.'
/// for the decimals; rounded to the decimals given ("00.00" of 16.666 is "16.67", "##.00" of 0.5
/// is ".50").
std::string FormatNumber(double value, std::string_view format);
/// Two decimals with digit grouping ("1,234.57"), as a "{0:N}" field.
std::string FormatGrouped(double value);
/// Two decimals, no grouping, as a "{0:F2}" field.
std::string FormatFixed2(double value);

class PerfomanceStats {
public:
    static constexpr int totalSamples = 250;
    /// One frame: its delta time in seconds, the process's resident bytes, and the driver's
    /// bytes when it reports them. Returns the panel's text. The same as AddSample then Format.
    const std::string& Frame(float deltaTime, double processBytes, std::optional<double> gpuBytes);
    /// The sample half of a frame: the window moves, the text stays.
    void AddSample(float deltaTime);
    /// The text half: the panel's text from the window as it stands and the memory figures given.
    const std::string& Format(double processBytes, std::optional<double> gpuBytes);
    const std::deque<float>& samples() const { return samples_; }
    const std::string& text() const { return text_; }

private:
    std::deque<float> samples_; // newest first
    std::string text_;
};

class FPSCounter {
public:
    /// One frame; true when a second closed and the text changed.
    bool Frame(float deltaTime);
    const std::string& text() const { return text_; }
    int frames = 0;
    float elapsedTime = 0;

private:
    std::string text_;
};

class MiniProfiler {
public:
    enum Markers { kRenderloop = 0, kCulling = 1, kShadows = 2, kDraw = 3, kPost = 4 };
    static constexpr float kAverageStatDuration = 1.0f;
    static constexpr int kFrameTimeCount = 5000;
    /// The marker names the renderer times, in Markers order.
    static const std::array<const char*, 5>& MarkerNames();

    struct RecorderEntry {
        std::string name;
        int callCount = 0;
        float accTime = 0; // milliseconds in the window
        bool hasRecorder = false;
    };
    struct Sample {
        double milliseconds = 0;
        int count = 0;
    };

    /// `known` tells which markers the platform times; the others stay at 0.00.
    explicit MiniProfiler(const std::array<bool, 5>& known = {true, true, true, true, true});

    bool m_Enable = true;
    /// One frame: its unscaled delta time and the markers' timings of the frame.
    void Frame(float unscaledDeltaTime, const std::array<Sample, 5>& markers);
    const std::string& label() const { return m_statsLabel; }
    const std::array<RecorderEntry, 5>& recorders() const { return recordersList; }
    float minFrameTime() const { return m_minFrameTime; }
    float maxFrameTime() const { return m_maxFrameTime; }
    /// "(SRP batcher ON)" or "(SRP batcher OFF)".
    static std::string Title(bool batcherOn);

private:
    void Reset();
    int m_frameCount = 0;
    float m_AccDeltaTime = 0;
    std::string m_statsLabel;
    std::array<float, kFrameTimeCount> m_frameTimes{};
    int m_totalFrames = 0;
    float m_minFrameTime = 1000;
    float m_maxFrameTime = 0;
    std::array<RecorderEntry, 5> recordersList;
};

} // namespace Skerrow::Diagnostics
