/*
 * Paints the level from above into a texture and lays it into the HUD's map, with dots for the
 * course segments on top. Build runs the whole path: ImageHalfExtent settles how far the picture
 * reaches, Render paints ground and course line to that reach, and the dot groups are placed as
 * children of the image. Positions pass through three measures: metres, map units (metres times
 * scale) and fractions of the image (map units over twice the half extent). Texture, anchors and
 * dots must share one half extent, or they no longer line up.
 */
#include "ui/CourseMap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Runtime.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/render/Texture.h"
#include "platform/ui/Ui.h"
#include "race/WaypointGroup.h"

namespace Skerrow::UI::CourseMap {
namespace {

constexpr int kImageSize = 192;        // texels a side
constexpr float kDotSpacing = 14.0f;   // metres between the dots of a lit segment
constexpr float kCourseMargin = 12.0f; // metres of sea shown beyond the outermost waypoint

ColorRGBA Lerp(const ColorRGBA& a, const ColorRGBA& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Height (metres above the sea) to a map colour: deep blue to turquoise shallows, sand, grass, rock.
ColorRGBA Shade(float h) {
    const ColorRGBA deep{0.03f, 0.16f, 0.32f, 0.78f}, shallow{0.16f, 0.62f, 0.72f, 0.85f};
    const ColorRGBA sand{0.93f, 0.84f, 0.6f, 1}, grass{0.36f, 0.6f, 0.27f, 1}, rock{0.55f, 0.5f, 0.45f, 1};
    // Full deep blue from 8 m down, the shallow colour at the surface, and halfway between them at
    // -4 m. Lerp's clamp holds anything deeper at the deep end.
    if (h < 0) return Lerp(deep, shallow, 1.0f + h / 8.0f);
    if (h < 1.2f) return sand;
    if (h < 30) return Lerp(grass, ColorRGBA{0.2f, 0.42f, 0.19f, 1}, (h - 1.2f) / 28.8f);
    // Starts from the dark green that the grass range ends on, so there is no seam at 30 m; pure
    // rock is reached at 55 m.
    return Lerp(ColorRGBA{0.2f, 0.42f, 0.19f, 1}, rock, (h - 30) / 25);
}

std::vector<Vec3> CoursePoints(const WaypointGroup* track) {
    std::vector<Vec3> pts;
    if (!track) return pts;
    for (const auto& w : track->WPs)
        pts.push_back(w->point);
    // A closed course repeats its first point, so walking over neighbouring pairs also covers the
    // leg back to the start.
    if (track->loop && !pts.empty()) pts.push_back(pts.front());
    return pts;
}

} // namespace

float ImageHalfExtent(const WaypointGroup* track, float scale) {
    // Starts at the map rectangle's own reach, so the picture is never smaller than it. With scale
    // 0.001 that is 500 m; a waypoint at x = 588 raises it to 600 m, returned as 0.6. The scale
    // must be above zero.
    float reach = 0.5f / scale;
    for (const Vec3& p : CoursePoints(track))
        reach = std::max({reach, std::abs(p.x) + kCourseMargin, std::abs(p.z) + kCourseMargin});
    return reach * scale;
}

std::shared_ptr<Texture2D> Render(const WaypointGroup* track, float scale, float halfExtent, int size) {
    auto tex = std::make_shared<Texture2D>(size, size);
    const float metres = 2 * halfExtent / scale; // across the image
    const float texel = metres / static_cast<float>(size);
    const float x0 = -halfExtent / scale, z0 = -halfExtent / scale;
    std::vector<HeightfieldCollider*> land;
    if (Runtime* rt = Runtime::Current()) land = rt->FindObjectsOfType<HeightfieldCollider>();
    std::vector<ColorRGBA> px(static_cast<size_t>(size) * static_cast<size_t>(size));
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            // Sampled at the texel's centre, hence the half.
            const Vec3 p(x0 + (static_cast<float>(i) + 0.5f) * texel, 0,
                         z0 + (static_cast<float>(j) + 0.5f) * texel);
            // Points outside all the colliders keep this depth, which Shade paints as deep sea.
            // Where colliders overlap, the highest ground wins.
            float h = -30;
            for (HeightfieldCollider* c : land) {
                const Bounds b = c->bounds();
                if (p.x >= b.min().x && p.x <= b.max().x && p.z >= b.min().z && p.z <= b.max().z)
                    h = std::max(h, c->SampleHeight(p));
            }
            px[static_cast<size_t>(j) * static_cast<size_t>(size) + static_cast<size_t>(i)] = Shade(h);
        }
    // The course line, a little under two texels wide, in a soft white.
    const std::vector<Vec3> pts = CoursePoints(track);
    const ColorRGBA line{1, 1, 1, 0.8f};
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const Vec3 a = pts[k], b = pts[k + 1];
        const float len = std::hypot(b.x - a.x, b.z - a.z);
        // Steps of at most about 0.4 texel leave no gaps in the line. At least one step is taken,
        // so the division below also holds for two points in the same place.
        const int steps = std::max(1, static_cast<int>(len / (texel * 0.4f)));
        for (int s = 0; s <= steps; ++s) {
            const float t = static_cast<float>(s) / static_cast<float>(steps);
            const float fx = (a.x + (b.x - a.x) * t - x0) / texel, fz = (a.z + (b.z - a.z) * t - z0) / texel;
            // Covers the 2 by 2 texels around the nearest texel corner: fx = 10.3 rounds to corner
            // 10 and paints columns 9 and 10.
            for (int dz = -1; dz <= 0; ++dz)
                for (int dx = -1; dx <= 0; ++dx) {
                    const int i = static_cast<int>(std::floor(fx + 0.5f)) + dx;
                    const int j = static_cast<int>(std::floor(fz + 0.5f)) + dz;
                    if (i < 0 || j < 0 || i >= size || j >= size) continue;
                    ColorRGBA& c =
                        px[static_cast<size_t>(j) * static_cast<size_t>(size) + static_cast<size_t>(i)];
                    c = Lerp(c, line, line.a);
                    // Blending pulls alpha towards 0.8, so opaque land would drop to 0.84; the
                    // line is kept at 0.9 or more over land and sea alike.
                    c.a = std::max(c.a, 0.9f);
                }
        }
    }
    tex->SetPixels(px);
    tex->SetWrapMode(TextureWrapMode::Clamp);
    tex->Apply(false);
    return tex;
}

void Build(RectTransform& map, float scale, std::vector<GameObject*>& parts) {
    const WaypointGroup* track = WaypointGroup::Instance();
    const float half = ImageHalfExtent(track, scale);
    Runtime& rt = map.gameObject().runtime();
    // An image from an earlier call is found by name and reused, so calling Build again refreshes
    // it instead of stacking a second one.
    GameObject* imageObject = FindUi(map.gameObject(), "mapImage");
    if (!imageObject) {
        imageObject = &rt.CreateObject("mapImage", &map.gameObject().scene());
        imageObject->transform().SetParent(&map.transform(), false);
    }
    imageObject->transform().SetSiblingIndex(0);
    // The map keeps its scale; its rectangle shrinks so the whole image fits the frame around it.
    if (RectTransform* frame = map.parentRect()) {
        const float fit = std::min(frame->sizeDelta.x, frame->sizeDelta.y) - 8;
        // The image is 2 * half times as wide as the map. With a frame of 208 and half = 0.6, fit
        // is 200, the map becomes about 166.7 and the image 200 again. A frame of 8 or less leaves
        // the map's size alone.
        if (fit > 0) map.sizeDelta = Vec2(fit, fit) * (1.0f / (2 * half));
    }
    RectTransform* r = imageObject->GetComponent<RectTransform>();
    if (!r) r = &imageObject->AddComponent<RectTransform>();
    // The map rectangle is the ±0.5/scale square; the image reaches as far as the course needs.
    r->anchorMin = {0.5f - half, 0.5f - half};
    // Anchors may lie outside 0..1: half = 0.6 gives -0.1 to 1.1, so the image overhangs the map
    // evenly on all sides.
    r->anchorMax = {0.5f + half, 0.5f + half};
    r->sizeDelta = {0, 0};
    r->anchoredPosition = {0, 0};
    UiImage* img = imageObject->GetComponent<UiImage>();
    if (!img) img = &imageObject->AddComponent<UiImage>();
    img->raycastTarget = false;
    img->texture = Render(track, scale, half, kImageSize);

    // Segments between consecutive checkpoints (the start line is the first), dots along the
    // course; they sit under the image's object so the boats' dots stay the map's only children
    // after it.
    for (GameObject* p : parts)
        if (p) rt.Destroy(*p);
    // Cleared before the early return, so without a course the caller holds no pointers to
    // destroyed groups. Build removes just the groups listed in parts, so repeated calls need the
    // same vector.
    parts.clear();
    if (!track || track->WPs.empty()) return;
    const int n = static_cast<int>(track->WPs.size());
    std::vector<int> checkpoints;
    for (int i = 0; i < n; ++i)
        if (i == 0 || track->WPs[static_cast<size_t>(i)]->isCheckpoint) checkpoints.push_back(i);
    const float imageUnits = 2 * half; // map units across the image
    for (size_t k = 0; k < checkpoints.size(); ++k) {
        const int from = checkpoints[k];
        const int to = k + 1 < checkpoints.size() ? checkpoints[k + 1] : n; // n: back to the start
        // An open course has no leg back to the start, so its last checkpoint opens no segment.
        // With ten waypoints and checkpoints 0, 4 and 7, a loop gives 0-4, 4-7 and 7-10, an open
        // course the first two.
        if (to == n && !track->loop) break;
        GameObject& group = rt.CreateObject("segment" + std::to_string(k), &map.gameObject().scene());
        group.transform().SetParent(&imageObject->transform(), false);
        // The group has to cover the image exactly, because the dots' anchors are meant as
        // fractions of the image.
        group.AddComponent<RectTransform>().Stretch(0);
        // Reset per segment, so the spacing is counted afresh from each checkpoint.
        float carry = 0;
        for (int w = from; w < to; ++w) {
            const Vec3 a = track->WPs[static_cast<size_t>(w)]->point;
            const Vec3 b = track->WPs[static_cast<size_t>((w + 1) % n)]->point;
            const float len = std::hypot(b.x - a.x, b.z - a.z);
            float d = carry;
            // A leg of no length never enters the loop, so len is not zero in the division.
            for (; d < len; d += kDotSpacing) {
                const float t = d / len;
                const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
                GameObject& dot = rt.CreateObject("dot", &map.gameObject().scene());
                dot.transform().SetParent(&group.transform(), false);
                // For x = 250, scale 0.001 and half = 0.6, the anchor is 0.5 + 0.25 / 1.2, about
                // 0.71.
                RectTransform& dr = dot.AddComponent<RectTransform>();
                // Anchors within the image: its own 0..1 spans imageUnits map units.
                dr.SetAnchor({0.5f + x * scale / imageUnits, 0.5f + z * scale / imageUnits});
                dr.sizeDelta = {5, 5};
                UiImage& di = dot.AddComponent<UiImage>();
                di.shape = ImageShape::Circle;
                di.color = {1.0f, 0.82f, 0.2f, 1};
                di.raycastTarget = false;
            }
            // What is left of the spacing moves on to the next leg, which keeps the dots even
            // round corners. A 20 m leg has dots at 0 and 14 and leaves 8, so the next leg's first
            // dot is 8 m in.
            carry = d - len;
        }
        group.SetActive(false);
        // Pushed in course order, so parts[k] is the segment that starts at checkpoint k.
        parts.push_back(&group);
    }
}

} // namespace Skerrow::UI::CourseMap
