/*
 * Carries out the vector, quaternion, matrix, easing, curve and gradient arithmetic declared in
 * Math.h. Matrices are stored by column, m[column][row], the layout glm uses, so products,
 * inverses, transposes and projections are copied into glm and back. Rotations follow a
 * left-handed view convention with z forward, and public angles are in degrees. Near-zero lengths
 * mostly fall back to a plain value such as zero or the identity instead of dividing. Curves and
 * gradients sort their keys when built, and their evaluation depends on that order.
 */
#include "platform/math/Math.h"

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace Skerrow::Math {
namespace {
// A raw copy is enough because both sides hold sixteen floats column by column; changing the
// layout of Mat4 would silently transpose every result that passes through glm.
glm::mat4 ToGlm(const Mat4& a) {
    glm::mat4 g;
    std::memcpy(&g[0][0], a.m, sizeof a.m);
    return g;
}
Mat4 FromGlm(const glm::mat4& g) {
    Mat4 a;
    std::memcpy(a.m, &g[0][0], sizeof a.m);
    return a;
}
// Quaternion from an orthonormal basis given as columns (right, up, forward).
Quat FromBasis(const Vec3& r, const Vec3& u, const Vec3& f) {
    // Named by row then column, so each basis vector fills one column.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch derives one component from a square root and divides the others by it. Choosing
    // a branch by the trace or the largest diagonal entry keeps that divisor well away from zero.
    // A half turn about x has diagonal (1, -1, -1) and trace -1, so the next branch runs with s =
    // 4 and gives x = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}
float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which this brings back to 0 so the
    // result stays below 360.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
} // namespace

// ---- vectors ---------------------------------------------------------------------------------

Vec2 Vec2::ClampMagnitude(Vec2 v, float maxLength) {
    // Comparing squares spares short vectors the square root. (3, 4) with a limit of 2.5 has 25 >
    // 6.25, so it is scaled by 0.5 to (1.5, 2).
    const float l2 = v.SqrLength();
    if (l2 > maxLength * maxLength && l2 > 0) return v * (maxLength / std::sqrt(l2));
    return v;
}

// Neither vector needs unit length, as the dot product is divided by both lengths. Rounding can
// push that ratio just past 1, where acos yields NaN, hence the clamp. A near-zero vector gives 0.
float Vec3::Angle(const Vec3& a, const Vec3& b) {
    const float d = std::sqrt(a.SqrLength() * b.SqrLength());
    if (d < 1e-15f) return 0;
    return std::acos(Clamp(Dot(a, b) / d, -1, 1)) * Rad2Deg;
}
// The axis settles just the sign: the angle is negative when the cross product of a and b points
// against it, and stays positive when the two are perpendicular.
float Vec3::SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
    const float angle = Angle(a, b);
    return Dot(axis, Cross(a, b)) < 0 ? -angle : angle;
}
// Dividing by the squared length lets n have any length. A near-zero n projects to zero, so
// ProjectOnPlane then returns v unchanged.
Vec3 Vec3::Project(const Vec3& v, const Vec3& n) {
    const float l2 = n.SqrLength();
    return l2 < 1e-15f ? Vec3{} : n * (Dot(v, n) / l2);
}
Vec3 Vec3::ProjectOnPlane(const Vec3& v, const Vec3& n) {
    return v - Project(v, n);
}
Vec3 Vec3::ClampMagnitude(const Vec3& v, float maxLength) {
    const float l2 = v.SqrLength();
    if (l2 > maxLength * maxLength && l2 > 0) return v * (maxLength / std::sqrt(l2));
    return v;
}
// Direction turns along the arc while length changes linearly. From (2, 0, 0) to (0, 4, 0) at t =
// 0.5 the length is 3 and the direction 45 degrees, about (2.12, 2.12, 0). A near-zero input has
// no usable direction, so that case blends linearly.
Vec3 Vec3::Slerp(const Vec3& a, const Vec3& b, float t) {
    t = Clamp01(t);
    const float la = a.Length(), lb = b.Length();
    if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
    const Vec3 na = a / la, nb = b / lb;
    const float len = la + (lb - la) * t;
    const float dot = Clamp(Dot(na, nb), -1, 1);
    const float theta = std::acos(dot);
    if (theta < 1e-5f) return Lerp(na, nb, t).Normalized() * len;
    Vec3 axisPerp;
    if (dot < -0.9999f) {
        // Opposite directions: turn through any perpendicular.
        Vec3 axis = Cross(na, Vec3::Up());
        // The cross product with up vanishes when the direction is itself vertical, so another
        // axis is needed.
        if (axis.SqrLength() < 1e-6f) axis = Cross(na, Vec3::Right());
        axisPerp = Cross(axis.Normalized(), na).Normalized();
    } else {
        // Removing the part of nb along na leaves the perpendicular direction in their plane;
        // cosine and sine weights on the two then sweep from na to nb.
        axisPerp = (nb - na * dot).Normalized();
    }
    const float th = theta * t;
    return (na * std::cos(th) + axisPerp * std::sin(th)) * len;
}
// Returns the target itself once it is within maxDelta, so repeated calls arrive exactly instead
// of oscillating around it.
Vec3 Vec3::MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float l = d.Length();
    if (l <= maxDelta || l < 1e-9f) return target;
    return current + d / l * maxDelta;
}

// ---- quaternions -----------------------------------------------------------------------------

Quat Quat::operator*(const Quat& o) const {
    // In a product the right-hand rotation acts first, then the left-hand one; Euler relies on
    // this order.
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}
// A shortened form of q * v * inverse(q) that holds for unit quaternions. Normalise first if the
// length may have drifted, as Rotate does.
Vec3 Quat::operator*(const Vec3& v) const {
    const Vec3 u{x, y, z};
    const Vec3 t = Vec3::Cross(u, v) * 2.0f;
    return v + t * w + Vec3::Cross(u, t);
}
Quat Quat::Normalized() const {
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}
// Dividing the conjugate by the squared length makes this a true inverse for non-unit quaternions
// as well.
Quat Quat::Inverse() const {
    const float l2 = x * x + y * y + z * z + w * w;
    if (l2 < 1e-12f) return Identity();
    return {-x / l2, -y / l2, -z / l2, w / l2};
}
// Turns about z first, then x, then y. EulerAngles extracts its angles for this same order, so the
// two must change together.
Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}
// The axis may have any length; one that normalises to zero gives the identity. A quaternion
// stores half the angle: 90 degrees about up gives y and w of about 0.707.
Quat Quat::AngleAxis(float deg, const Vec3& axis) {
    const Vec3 n = axis.Normalized();
    if (n.SqrLength() == 0) return Identity();
    const float h = deg * Deg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}
Vec3 Quat::EulerAngles() const {
    const Quat q = Normalized();
    // Rotation matrix entries needed for R = Ry * Rx * Rz.
    const float r02 = 2 * (q.x * q.z + q.w * q.y);
    const float r12 = 2 * (q.y * q.z - q.w * q.x);
    const float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float r10 = 2 * (q.x * q.y + q.w * q.z);
    const float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    const float r20 = 2 * (q.x * q.z - q.w * q.y);
    // For this rotation order r12 is minus the sine of the x angle. The clamp keeps rounding from
    // taking asin out of its domain.
    const float sx = Clamp(-r12, -1, 1);
    float ex, ey, ez;
    ex = std::asin(sx);
    // Near x = 90 or -90 degrees, y and z turn about the same line, and the usual entries for them
    // approach zero. The other branch sets z to 0 and puts the whole turn into y: Euler(90, 50,
    // 20) reads back as about (90, 30, 0), the same rotation.
    if (std::abs(sx) < 0.99999f) {
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    return {WrapDegrees(ex * Rad2Deg), WrapDegrees(ey * Rad2Deg), WrapDegrees(ez * Rad2Deg)};
}
// The up vector is a hint and need not be perpendicular to forward: right comes from up and
// forward, then the real up is rebuilt from forward and right. A zero up takes the same fallback
// as a parallel one.
Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
    const Vec3 f = forward.Normalized();
    if (f.SqrLength() == 0) return Identity();
    Vec3 r = Vec3::Cross(up, f);
    if (r.SqrLength() < 1e-10f) {
        // Forward parallel to up: any right will do; keep it stable.
        r = Vec3::Cross(std::abs(f.y) < 0.99f ? Vec3::Up() : Vec3::Back(), f);
        if (r.SqrLength() < 1e-10f) r = Vec3::Right();
    }
    r = r.Normalized();
    const Vec3 u = Vec3::Cross(f, r);
    return FromBasis(r, u, f);
}
// The cross product with 1 + dot as w, once normalised, is the half-angle quaternion, so no
// trigonometry is needed. For opposite directions both parts vanish, so that case turns 180
// degrees about a perpendicular axis instead.
Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
    const Vec3 a = from.Normalized(), b = to.Normalized();
    const float d = Vec3::Dot(a, b);
    if (d > 0.999999f) return Identity();
    if (d < -0.999999f) {
        Vec3 axis = Vec3::Cross(Vec3::Right(), a);
        if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vec3 c = Vec3::Cross(a, b);
    return Quat{c.x, c.y, c.z, 1 + d}.Normalized();
}
Quat Quat::Slerp(const Quat& a, const Quat& b0, float t) {
    t = Clamp01(t);
    Quat b = b0;
    float cosTheta = Dot(a, b);
    // A quaternion and its negation are the same rotation; flipping one when the dot product is
    // negative takes the shorter way round.
    if (cosTheta < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // The sine of a tiny angle would be a near-zero divisor below, and over so short an arc the
    // normalised linear blend is practically the same.
    if (cosTheta > 0.9995f) return Lerp(a, b, t);
    const float theta = std::acos(Clamp(cosTheta, -1, 1));
    const float s = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}
Quat Quat::Lerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    const float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
    return Quat{a.x + (b.x * s - a.x) * t, a.y + (b.y * s - a.y) * t, a.z + (b.z * s - a.z) * t,
                a.w + (b.w * s - a.w) * t}
        .Normalized();
}
// The absolute value makes q and -q count as equal. Rotations closer than roughly 0.16 degrees
// read as 0, and RotateTowards then returns its target directly.
float Quat::Angle(const Quat& a, const Quat& b) {
    const float d = std::min(std::abs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Rad2Deg;
}
// Turns the step into a fraction of the remaining angle: 30 degrees out of 90 gives t = 1/3. The
// cap at 1 prevents overshoot.
Quat Quat::RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

// ---- matrices --------------------------------------------------------------------------------

Mat4 Mat4::Zero() {
    Mat4 z;
    std::memset(z.m, 0, sizeof z.m);
    return z;
}
// Writes just the last column and depends on a default Mat4 being the identity, as Rotate and
// Scale also do for the entries they leave alone.
Mat4 Mat4::Translate(const Vec3& t) {
    Mat4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}
Mat4 Mat4::Rotate(const Quat& q0) {
    const Quat q = q0.Normalized();
    // The columns of a rotation matrix are the rotated right, up and forward axes.
    const Vec3 r = q * Vec3::Right(), u = q * Vec3::Up(), f = q * Vec3::Forward();
    Mat4 m;
    m.SetColumn(0, {r, 0});
    m.SetColumn(1, {u, 0});
    m.SetColumn(2, {f, 0});
    return m;
}
Mat4 Mat4::Scale(const Vec3& s) {
    Mat4 m;
    m.m[0][0] = s.x;
    m.m[1][1] = s.y;
    m.m[2][2] = s.z;
    return m;
}
// Equals Translate * Rotate * Scale without the two products: scaling first means multiplying each
// rotation column by its own axis's factor.
Mat4 Mat4::TRS(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 m = Rotate(r);
    for (int i = 0; i < 3; ++i) {
        m.m[0][i] *= s.x;
        m.m[1][i] *= s.y;
        m.m[2][i] *= s.z;
    }
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    return m;
}
// Left-handed, with depth mapped to 0..1 from near to far, and a vertical field of view. Ortho
// uses the same handedness and depth range.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    return FromGlm(glm::perspectiveLH_ZO(fovYDeg * Deg2Rad, aspect, nearZ, farZ));
}
Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    return FromGlm(glm::orthoLH_ZO(left, right, bottom, top, nearZ, farZ));
}
// The camera's placement maps camera space to world space, so its inverse brings world points in
// front of the camera.
Mat4 Mat4::View(const Vec3& pos, const Quat& rot) {
    return TRS(pos, rot, Vec3::One()).Inverse();
}

Mat4 Mat4::operator*(const Mat4& o) const {
    return FromGlm(ToGlm(*this) * ToGlm(o));
}
Vec4 Mat4::operator*(const Vec4& v) const {
    Vec4 r;
    for (int row = 0; row < 4; ++row)
        r[row] = m[0][row] * v.x + m[1][row] * v.y + m[2][row] * v.z + m[3][row] * v.w;
    return r;
}
bool Mat4::operator==(const Mat4& o) const {
    // Bit for bit on purpose: a matrix equals its copy even when it holds a NaN.
    return std::memcmp(m, o.m, sizeof m) == 0; // NOLINT(bugprone-suspicious-memory-comparison)
}
// Divides by w, so it also suits projection matrices. A w near zero is replaced by 1, which avoids
// infinities but leaves the point undivided.
Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
    const Vec4 r = *this * Vec4{p, 1};
    const float w = std::abs(r.w) > 1e-12f ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}
// Skips the bottom row and the divide, so it matches MultiplyPoint for matrices whose bottom row
// is (0, 0, 0, 1), such as those from TRS.
Vec3 Mat4::MultiplyPoint3x4(const Vec3& p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}
// Leaves out the translation column, as directions and offsets need. Scale still applies, so a
// unit vector may not stay one.
Vec3 Mat4::MultiplyVector(const Vec3& v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}
// A general 4x4 inverse that handles projections too. The matrix must be invertible: glm divides
// by the determinant without testing it.
Mat4 Mat4::Inverse() const {
    return FromGlm(glm::inverse(ToGlm(*this)));
}
Mat4 Mat4::Transpose() const {
    return FromGlm(glm::transpose(ToGlm(*this)));
}

// ---- scalar helpers --------------------------------------------------------------------------

float Repeat(float t, float length) {
    if (length <= 0) return 0;
    // floor rounds towards minus infinity, so negative input wraps upwards: t = -1 with length 5
    // gives 4. The clamp absorbs rounding just outside the range.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Folds a sawtooth of twice the length into a triangle wave: with length 3, t = 4 gives 3 - |4 -
// 3| = 2.
float PingPong(float t, float length) {
    t = Repeat(t, length * 2);
    return length - std::abs(t - length);
}
// The shortest signed turn, above -180 and up to 180: from 350 to 10 is 20, from 10 to 350 is -20,
// and an exact half turn stays 180.
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// Here from and to are the output values and t is the blend, not a position between two edges. t =
// 0.25 is eased to 0.15625.
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1 - t);
}
// The tolerance is relative for magnitudes above 8; below that a fixed 8e-6 takes over, so values
// near zero can still match.
bool Approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f * 8);
}

// Follows the target like a critically damped spring. The caller must keep velocity between calls,
// one variable per smoothed value; a dt of 0 or less leaves it untouched.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // A rational approximation of exp(-x), which stays between 0 and 1 for any positive x, so long
    // frames do not make the motion blow up.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance the spring sees is what enforces maxSpeed. The target is then moved to
    // match, with the real one kept in originalTo for the overshoot test.
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the output has passed the real target on the side it was heading to: from 0
    // towards 10, an output of 10.2 snaps to 10 and stops.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = 0.0f;
    }
    return output;
}
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                      float dt) {
    // Restates the target as the equivalent angle nearest to current: 350 towards 10 aims at 370.
    // The result is therefore not wrapped to 0..360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, dt);
}

// ---- curves and gradients --------------------------------------------------------------------

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::sort(keys_.begin(), keys_.end(),
              [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}
AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Two keys at the same time have no slope; 0 avoids the division by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}
void AnimationCurve::AddKey(const Keyframe& k) {
    // upper_bound keeps the keys sorted and puts a new key after existing ones of equal time.
    keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), k,
                                  [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; }),
                 k);
}
float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // Finds the first key later than t. The early returns above guarantee that such a key exists
    // and that another precedes it, so stepping back one is valid.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    const float s = (t - k0.time) / dt, s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. Tangents are slopes per unit of time, so dt scales them to the
    // segment. EaseInOut(0, 0, 2, 10) at t = 0.5 has s = 0.25 and h01 = 0.15625, giving 1.5625.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

Gradient::Gradient(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas)
    : colors_(std::move(colors)), alphas_(std::move(alphas)) {
    std::sort(colors_.begin(), colors_.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::sort(alphas_.begin(), alphas_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}
// Colour and alpha come from separate key lists whose times need not line up. Each holds its end
// values outside its keys; an empty list means white or fully opaque.
ColorRGBA Gradient::Evaluate(float t) const {
    t = Clamp01(t);
    ColorRGBA c = ColorRGBA::White();
    if (!colors_.empty()) {
        if (t <= colors_.front().time)
            c = colors_.front().color;
        else if (t >= colors_.back().time)
            c = colors_.back().color;
        else {
            for (size_t i = 1; i < colors_.size(); ++i) {
                // The first key at or after t ends the segment, so the previous key lies strictly
                // before t. Even with duplicate times, InverseLerp thus gets a non-zero span.
                if (t <= colors_[i].time) {
                    const auto& a = colors_[i - 1];
                    const auto& b = colors_[i];
                    c = ColorRGBA::Lerp(a.color, b.color, InverseLerp(a.time, b.time, t));
                    break;
                }
            }
        }
    }
    float alpha = 1;
    if (!alphas_.empty()) {
        if (t <= alphas_.front().time)
            alpha = alphas_.front().alpha;
        else if (t >= alphas_.back().time)
            alpha = alphas_.back().alpha;
        else {
            for (size_t i = 1; i < alphas_.size(); ++i) {
                if (t <= alphas_[i].time) {
                    alpha = LerpUnclamped(alphas_[i - 1].alpha, alphas_[i].alpha,
                                          InverseLerp(alphas_[i - 1].time, alphas_[i].time, t));
                    break;
                }
            }
        }
    }
    // Replaces whatever alpha the colour keys carried.
    c.a = alpha;
    return c;
}

} // namespace Skerrow::Math
