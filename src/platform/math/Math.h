#pragma once
// platform/math: the game's value types for geometry and colour, and the small numeric helpers
// every subsystem shares.
//
// Offers: Vec2, Vec3, Vec4, Quat, Mat4, ColorRGBA; look rotation, angle-axis, Euler angles
// (applied z, then x, then y), slerp of rotations and vectors, TRS matrices, point and direction
// transforms, inverse; Repeat / PingPong / DeltaAngle; critically damped smoothing (SmoothDamp
// and its angle form); keyframe curves (AnimationCurve) and colour gradients (Gradient).
// Hides: GLM, which does the matrix and quaternion work inside Math.cpp.
//
// Conventions: y up, x right, z forward; metres and degrees. A positive yaw about +y turns +z
// toward +x (left-handed). Mat4 is column-major: column 3 is the translation, column 2 the
// forward (+z) axis.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Skerrow::Math {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float l = Length();
        return l > 1e-5f ? *this / l : Vec2{};
    }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
    /// Shortens the vector to at most maxLength.
    static Vec2 ClampMagnitude(Vec2 v, float maxLength);
};
constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    /// Unit vector, or zero for a vector shorter than 1e-5.
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-5f ? *this / l : Vec3{};
    }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    static constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Length(); }
    static constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
    /// Unsigned angle in degrees between two directions (0 when either is zero).
    static float Angle(const Vec3& a, const Vec3& b);
    /// Signed angle in degrees from a to b about axis.
    static float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);
    static Vec3 Project(const Vec3& v, const Vec3& onNormal);
    static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal);
    static Vec3 ClampMagnitude(const Vec3& v, float maxLength);
    static Vec3 Min(const Vec3& a, const Vec3& b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static Vec3 Max(const Vec3& a, const Vec3& b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }
    /// Spherical interpolation of directions: angle and length are interpolated separately.
    static Vec3 Slerp(const Vec3& a, const Vec3& b, float t);
    static Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
};
constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    constexpr Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vec4&) const = default;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    constexpr Vec3 xyz() const { return {x, y, z}; }
    static constexpr float Dot(const Vec4& a, const Vec4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
};

/// Rotation quaternion (x, y, z, w).
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    Quat operator*(const Quat& o) const; // apply o first, then this
    Vec3 operator*(const Vec3& v) const; // rotate a vector
    constexpr bool operator==(const Quat&) const = default;

    Quat Normalized() const;
    Quat Inverse() const;
    /// Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;

    /// Rotation by Euler angles in degrees, applied z, then x, then y.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }
    static Quat AngleAxis(float deg, const Vec3& axis);
    /// Rotation whose +z is forward and whose +y is as close to up as it can be. A zero
    /// forward gives the identity; forward parallel to up picks a stable other up.
    static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());
    static Quat FromToRotation(const Vec3& from, const Vec3& to);
    /// Shortest-path spherical interpolation, t clamped to [0, 1].
    static Quat Slerp(const Quat& a, const Quat& b, float t);
    static Quat Lerp(const Quat& a, const Quat& b, float t);
    static Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
    static float Angle(const Quat& a, const Quat& b); // degrees
    static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
};

/// 4x4 float matrix, column-major: m[c][r] is column c, row r.
struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Identity() { return {}; }
    static Mat4 Zero();
    static Mat4 Translate(const Vec3& t);
    static Mat4 Rotate(const Quat& q);
    static Mat4 Scale(const Vec3& s);
    static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
    /// Perspective projection to OpenGL-style clip space with depth 0..1 (z forward in view).
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    /// View matrix of an eye at `pos` with rotation `rot` (inverse of its TRS without scale).
    static Mat4 View(const Vec3& pos, const Quat& rot);

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(const Vec4& v) const;
    bool operator==(const Mat4& o) const;

    Vec4 GetColumn(int c) const { return {m[c][0], m[c][1], m[c][2], m[c][3]}; }
    void SetColumn(int c, const Vec4& v) {
        m[c][0] = v.x;
        m[c][1] = v.y;
        m[c][2] = v.z;
        m[c][3] = v.w;
    }
    Vec4 GetRow(int r) const { return {m[0][r], m[1][r], m[2][r], m[3][r]}; }
    void SetRow(int r, const Vec4& v) {
        m[0][r] = v.x;
        m[1][r] = v.y;
        m[2][r] = v.z;
        m[3][r] = v.w;
    }
    float& At(int row, int col) { return m[col][row]; }
    float At(int row, int col) const { return m[col][row]; }

    Vec3 MultiplyPoint(const Vec3& p) const;    // with perspective divide
    Vec3 MultiplyPoint3x4(const Vec3& p) const; // affine, no divide
    Vec3 MultiplyVector(const Vec3& v) const;   // rotation and scale only
    Mat4 Inverse() const;
    Mat4 Transpose() const;
    Vec3 GetPosition() const { return {m[3][0], m[3][1], m[3][2]}; }
    const float* Data() const { return &m[0][0]; }
};

struct ColorRGBA {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr ColorRGBA() = default;
    constexpr ColorRGBA(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const ColorRGBA&) const = default;
    constexpr ColorRGBA operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr ColorRGBA operator+(const ColorRGBA& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    static constexpr ColorRGBA Lerp(const ColorRGBA& x, const ColorRGBA& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr ColorRGBA White() { return {1, 1, 1, 1}; }
    static constexpr ColorRGBA Black() { return {0, 0, 0, 1}; }
    static constexpr ColorRGBA Red() { return {1, 0, 0, 1}; }
    static constexpr ColorRGBA Clear() { return {0, 0, 0, 0}; }
    static ColorRGBA FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    Vec4 ToVec4() const { return {r, g, b, a}; }
};

// ---- scalar helpers -------------------------------------------------------------------------

constexpr float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
/// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
}
/// t wrapped into [0, length).
float Repeat(float t, float length);
/// t bounced back and forth in [0, length].
float PingPong(float t, float length);
/// Shortest signed difference from current to target, in (-180, 180].
float DeltaAngle(float current, float target);
float MoveTowards(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);
constexpr float Sign(float v) {
    return v >= 0 ? 1.0f : -1.0f;
}
bool Approximately(float a, float b);

/// Critically damped smoothing toward `target`. `velocity` is the caller's rate state.
/// omega = 2/smoothTime, x = omega*dt, decay 1/(1 + x + 0.48x^2 + 0.235x^3); the change is
/// limited to maxSpeed*smoothTime, and the result stops at the target rather than overshoot.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt);
inline float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    return SmoothDamp(current, target, velocity, smoothTime, INFINITY, dt);
}
/// SmoothDamp for angles in degrees: goes the short way round.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float dt);
inline float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float dt) {
    return SmoothDampAngle(current, target, velocity, smoothTime, INFINITY, dt);
}

// ---- curves and gradients ------------------------------------------------------------------

struct Keyframe {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0; // slopes; 0 gives flat tangents
};

/// Cubic Hermite keyframe curve; outside its keys it holds the end values.
class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    /// Two keys with flat tangents, easing from (t0, v0) to (t1, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    float Evaluate(float t) const;
    void AddKey(const Keyframe& k);
    const std::vector<Keyframe>& Keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;
};

/// Colour gradient of colour keys and alpha keys over 0..1, blended linearly.
class Gradient {
public:
    struct ColorKey {
        ColorRGBA color;
        float time = 0;
    };
    struct AlphaKey {
        float alpha = 1;
        float time = 0;
    };
    Gradient() = default;
    Gradient(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas);
    ColorRGBA Evaluate(float t) const;

private:
    std::vector<ColorKey> colors_;
    std::vector<AlphaKey> alphas_;
};

} // namespace Skerrow::Math

namespace Skerrow {
using Math::ColorRGBA;
using Math::Mat4;
using Math::Quat;
using Math::Vec2;
using Math::Vec3;
using Math::Vec4;
} // namespace Skerrow
