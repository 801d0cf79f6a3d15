// The per-boat widgets of the race HUD: name tags, map dots and result rows.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/RenderPipeline.h"
#include "platform/scene/SceneServices.h"
#include "platform/ui/Ui.h"
#include "race/Boat.h"
#include "race/RaceManager.h"
#include "ui/PlayerMapMarker.h"
#include "ui/PlayerMarker.h"
#include "ui/RaceStatsPlayer.h"
#include "ui/RaceText.h"

namespace Skerrow::UI {
namespace {

// The enabled tags, in the order they came; ties in the stacking go by this order.
std::vector<PlayerMarker*>& LiveTags() {
    static std::vector<PlayerMarker*> tags;
    return tags;
}

// Tags and dots keep a pointer into the race's roster, which goes as soon as the race is left,
// while the widgets stay until the level unloads a frame or more later.
bool InRoster(const BoatData* boat) {
    const auto& race = RaceManager::RaceData;
    if (!boat || !race) return false;
    for (const BoatData& b : race->boats)
        if (&b == boat) return true;
    return false;
}

} // namespace

// ---- PlayerMarker -------------------------------------------------------------------------------

void PlayerMarker::Setup(const BoatData& boat) {
    _boatData = &boat;
    _boat = boat.Boat;
    if (nameText) nameText->SetText(boat.boatName);
    _rect = gameObject().GetComponent<RectTransform>();
}

void PlayerMarker::UpdatePlace() {
    if (!_boat || _boat->Place == _curPlace) return;
    _curPlace = _boat->Place;
    if (placeText) placeText->SetText(std::to_string(_curPlace));
}

void PlayerMarker::UpdatePosition() {
    Camera* cam = SceneServices::MainCamera();
    if (!InRoster(_boatData) || !cam || !_rect || !_boatData->BoatObject) return;
    const Vec3 point = _boatData->BoatObject->transform().position() + Vec3(0, 3, 0);
    const Vec3 v = cam->WorldToViewportPoint(point);
    const Vec2 anchor = v.z < 0 ? Vec2(-1, -1) : Vec2(v.x, v.y);
    _rect->anchorMin = anchor;
    _rect->anchorMax = anchor;
    _rect->anchoredPosition = {0, 0};
}

void PlayerMarker::Separate(std::span<PlayerMarker*> tags) {
    auto shown = [](const PlayerMarker* t) { return t->_rect && t->_rect->anchorMin.x >= 0; };
    auto baseY = [](const PlayerMarker* t) { return t->_rect ? t->_rect->anchorMin.y : -1.0f; };
    for (size_t i = 1; i < tags.size(); ++i) // insertion sort: a handful of tags, stable, in place
        for (size_t j = i; j > 0 && baseY(tags[j]) < baseY(tags[j - 1]); --j)
            std::swap(tags[j], tags[j - 1]);
    for (size_t i = 0; i < tags.size(); ++i) {
        RectTransform* r = tags[i]->_rect;
        if (!shown(tags[i])) continue;
        r->anchoredPosition.y = 0;
        const RectTransform* parent = r->parentRect();
        if (!parent) continue;
        const Rect& area = parent->canvasRect();
        const float y = r->anchorMin.y * area.height;
        // Rising only, each earlier tag can push this one at most once.
        bool moved = true;
        for (size_t pass = 0; moved && pass <= i; ++pass) {
            moved = false;
            for (size_t j = 0; j < i; ++j) {
                const RectTransform* o = tags[j]->_rect;
                if (o == r || !shown(tags[j]) || o->parentRect() != parent) continue;
                const float dx = std::abs(r->anchorMin.x - o->anchorMin.x) * area.width;
                const float oy = o->anchorMin.y * area.height + o->anchoredPosition.y;
                const float gap = (r->sizeDelta.y + o->sizeDelta.y) / 2;
                if (dx < (r->sizeDelta.x + o->sizeDelta.x) / 2 &&
                    std::abs(y + r->anchoredPosition.y - oy) < gap) {
                    r->anchoredPosition.y = oy + gap - y;
                    moved = true;
                }
            }
        }
    }
}

void PlayerMarker::UpdateAll() {
    static std::vector<PlayerMarker*> order; // keeps its capacity: no allocation after the first frames
    order.assign(LiveTags().begin(), LiveTags().end());
    for (PlayerMarker* t : order)
        t->UpdatePosition();
    Separate(order);
}

void PlayerMarker::OnEnable() {
    if (std::find(LiveTags().begin(), LiveTags().end(), this) == LiveTags().end()) LiveTags().push_back(this);
    // The first tag lays out all of them, after every tag has its boat's point.
    RenderPipeline::beginFrameRendering.Remove(_token);
    _token = RenderPipeline::beginFrameRendering.Add([this](RenderContext&, const std::vector<Camera*>&) {
        if (!LiveTags().empty() && LiveTags().front() == this) UpdateAll();
    });
}

void PlayerMarker::OnDisable() {
    RenderPipeline::beginFrameRendering.Remove(_token);
    std::erase(LiveTags(), this);
}

// ---- PlayerMapMarker ----------------------------------------------------------------------------

void PlayerMapMarker::Setup(const BoatData& boat, float scale) {
    _boatData = &boat;
    _boat = boat.Boat;
    _boatTransform = boat.BoatObject ? &boat.BoatObject->transform() : nullptr;
    _rect = gameObject().GetComponent<RectTransform>();
    _scale = scale;
    ColorRGBA p = boat.livery.primaryColor, t = boat.livery.trimColor;
    p.a = t.a = 1;
    if (primary) primary->color = p;
    if (secondary) secondary->color = t;
    _playerCount = RaceManager::RaceData ? RaceManager::RaceData->boatCount : 0;
}

void PlayerMapMarker::UpdatePosition() {
    if (!InRoster(_boatData) || !SceneServices::MainCamera() || !_rect || !_boatTransform) return;
    const Vec3 p = _boatTransform->position();
    Vec2 anchor(0.5f + p.x * _scale, 0.5f + p.z * _scale);
    if (_reach > 0) // a boat far out at sea waits on the edge of the drawn map
        anchor = {std::clamp(anchor.x, 0.5f - _reach, 0.5f + _reach),
                  std::clamp(anchor.y, 0.5f - _reach, 0.5f + _reach)};
    _rect->SetAnchor(anchor);
    if (_boat) transform().SetSiblingIndex(_playerCount + 1 - _boat->Place);
}

void PlayerMapMarker::OnEnable() {
    _token = RenderPipeline::beginFrameRendering.Add(
        [this](RenderContext&, const std::vector<Camera*>&) { UpdatePosition(); });
}

void PlayerMapMarker::OnDisable() {
    RenderPipeline::beginFrameRendering.Remove(_token);
}

// ---- RaceStatsPlayer ----------------------------------------------------------------------------

void RaceStatsPlayer::Setup(Skerrow::Boat* boat) {
    _boat = boat;
    if (!boat) return;
    if (playerName) playerName->SetText(boat->gameObject().name());
    if (boatType) boatType->SetText(boat->type);
    // The player's own row stands out.
    if (RaceManager::RaceData)
        for (const BoatData& d : RaceManager::RaceData->boats)
            if (d.Boat == boat && d.human)
                if (auto* bg = gameObject().GetComponent<UiImage>()) bg->color = {0.25f, 0.55f, 0.95f, 0.35f};
}

void RaceStatsPlayer::UpdateStats() {
    if (!_boat) return;
    _place = _boat->Place;
    transform().SetSiblingIndex(_place);
    // Rows stack under the table's header (its first child) in place order.
    if (auto* r = gameObject().GetComponent<RectTransform>(); r && _place >= 1) {
        float header = 0;
        if (Transform* parent = transform().parent(); parent && parent->childCount() > 0)
            if (auto* h = parent->GetChild(0)->gameObject().GetComponent<RectTransform>(); h && h != r)
                header = h->sizeDelta.y + 4;
        r->anchoredPosition.y = -(header + static_cast<float>(_place - 1) * (r->sizeDelta.y + 4));
    }
    if (place) place->SetText(OrdinalNumber(_place));
    const float best = BestLapFromSplitTimes(_boat->SplitTimes);
    if (bestLap) bestLap->SetText(best > 0 ? FormatRaceTime(best) : std::string("N/A"));
    if (!time) return;
    if (_boat->DidNotFinish)
        time->SetText("DNF");
    else if (_boat->MatchComplete && !_boat->SplitTimes.empty())
        time->SetText(FormatRaceTime(_boat->SplitTimes.back()));
    else
        time->SetText(FormatRaceTime(RaceManager::RaceTime));
}

void RaceStatsPlayer::LateUpdate() {
    _update = !(_boat && _boat->MatchComplete);
}

} // namespace Skerrow::UI
