/*
 * Builds the scenery round the course under one root object: sky, reflection probe, clouds, buoys,
 * shore, plants and light map. Order matters in Dress: templates are registered before the grid
 * spawners ask for them, the clouds exist before the controller that turns them, and the light map
 * follows the plants because it needs their canopies and the placed renderers. Where start-up
 * methods need finished data, a builder keeps the object switched off while it fills in components
 * and children, then switches it on. DressBoats stands apart and can be repeated as boats appear.
 */
#include "scenery/IslandDressing.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Primitives.h"
#include "platform/render/ReflectionProbe.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "platform/scene/Assets.h"
#include "race/Boat.h"
#include "scenery/DayNight.h"
#include "scenery/Decoration.h"
#include "scenery/IslandLightmap.h"
#include "scenery/IslandRocks.h"
#include "scenery/IslandTerrain.h"
#include "scenery/SceneryMeshes.h"
#include "scenery/WaveFollowers.h"

namespace Skerrow::IslandDressing {

namespace {

constexpr const char* kRoot = "Scenery";
constexpr const char* kPierSection = "Scenery/PierSection";
constexpr const char* kMooring = "Scenery/Mooring";
constexpr const char* kGradients = "sky/DayNight.json";
// A fixed seed gives the same clouds and plants on each build with the same options.
constexpr uint32_t kScenerySeed = 17;

// One material serves the props. The cache holds it weakly, so it goes when its last user goes,
// and the next call makes a new one.
std::shared_ptr<Material> PropMaterial() {
    static std::weak_ptr<Material> cached;
    if (auto m = cached.lock()) return m;
    auto m = std::make_shared<Material>(Shader::Find("Skerrow/Prop"), "Prop");
    cached = m;
    return m;
}

// Parents first with local values kept, then sets the world position. The child therefore takes on
// the parent's rotation and scale but stands exactly at worldPos, whatever the parent's own place.
GameObject& Child(Runtime& rt, Transform& parent, const std::string& name, const Vec3& worldPos) {
    GameObject& go = rt.CreateObject(name, &parent.gameObject().scene());
    go.transform().SetParent(&parent, false);
    go.transform().SetPosition(worldPos);
    return go;
}

MeshRenderer& Draw(GameObject& go, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                   bool shadows = true) {
    auto& r = go.AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.SetSharedMaterial(std::move(material));
    r.shadowCastingMode = shadows ? ShadowCastingMode::On : ShadowCastingMode::Off;
    return r;
}

// ---- the sky --------------------------------------------------------------------------------------

// What the reflection probe's captures show beyond the scene itself: no boats (they move, and a
// capture stays until the next time of day, so a boat caught in it would hang in every
// reflection), and a calm sea where the real one stands (that is drawn per camera, not for a
// capture), so nothing below the horizon shows the sea bed.
class ProbeScene : public Component {
protected:
    void OnEnable() override {
        before_ = ReflectionProbe::beforeCapture.Add([this](ReflectionProbe&, Camera& cam) {
            hidden_.clear();
            for (Boat* boat : gameObject().runtime().FindObjectsOfType<Boat>())
                for (Renderer* r : boat->gameObject().GetComponentsInChildren<Renderer>())
                    if (!r->forceHidden) {
                        // Only renderers that were visible are noted, so one hidden for another
                        // reason stays hidden after the capture.
                        r->forceHidden = true;
                        hidden_.push_back(r);
                    }
            // Made at the first capture and kept for later ones.
            if (!sea_) {
                sea_ = Primitives::Grid(6000, 6000, 1, 1);
                seaMaterial_ = std::make_shared<Material>(Shader::Find("Skerrow/Lit"), "ProbeSea");
                seaMaterial_->SetColor("_Color", {0.16f, 0.42f, 0.5f, 1});
                seaMaterial_->SetFloat("_Specular", 0);
            }
            const Vec3 p = cam.transform().position();
            // The sheet is centred under the capturing camera at height 0 and queued for that
            // camera alone, so it appears in no player's view.
            Graphics::DrawMesh(sea_, Mat4::Translate({p.x, 0, p.z}), seaMaterial_, 0, &cam);
        });
        after_ = ReflectionProbe::afterCapture.Add([this](ReflectionProbe&, Camera&) {
            for (Renderer* r : hidden_)
                r->forceHidden = false;
            // Boats may be destroyed between captures; no pointers to their renderers are kept
            // that long.
            hidden_.clear();
        });
    }
    // Both hooks capture this object and must not outlive it.
    void OnDisable() override {
        ReflectionProbe::beforeCapture.Remove(before_);
        ReflectionProbe::afterCapture.Remove(after_);
    }

private:
    std::vector<Renderer*> hidden_;
    std::shared_ptr<Mesh> sea_;
    std::shared_ptr<Material> seaMaterial_;
    int before_ = 0, after_ = 0;
};

DayNightController* SkyAndLight(Runtime& rt, Transform& root, Transform* clouds, const Vec3& probeAt,
                                const Vec4& island) {
    GameObject& go = rt.CreateObject("DayNight", &root.gameObject().scene());
    go.transform().SetParent(&root, false);
    // Off until the end: switching it on runs Awake, which applies a preset and asks for a
    // capture, and that needs the gradients, sun, sky and probe set below.
    go.SetActive(false);
    auto& dn = go.AddComponent<DayNightController>();
    std::string error;
    if (auto g = LoadDayNightGradients(kGradients, &error))
        dn.SetGradients(*g);
    else
        Log::Error("DayNight: " + error + "; the sky keeps its noon colours");
    dn._sun = Light::Sun();
    auto sky = std::make_shared<Material>(Shader::Find("Skerrow/Sky"), "Sky");
    RenderSettings::skybox = sky;
    dn._skybox = sky;
    dn.clouds = clouds;
    dn.cloudOffset = 20;
    // One probe for the whole sea, low over the course where the boats race: the island stands
    // on one side of it, the open sea on the other.
    GameObject& probeGo = Child(rt, root, "Reflection Probe", probeAt);
    probeGo.AddComponent<ProbeScene>();
    auto& probe = probeGo.AddComponent<ReflectionProbe>();
    // The mask is inverted, so the named layers are the ones left out of the capture.
    probe.cullingMask = ~Layers::GetMask({"Water", "UI", "Player1", "Player2", "Player3", "Player4"});
    // The island, as the sea's reflections should find it.
    probe.proxySphere = island;
    // Listed before the controller wakes, because Awake renders the probes found in this list.
    dn.reflections.push_back(&probe);
    go.SetActive(true);
    return &dn;
}

Transform* Clouds(Runtime& rt, Transform& root) {
    GameObject& go = rt.CreateObject("Clouds", &root.gameObject().scene());
    go.transform().SetParent(&root, false);
    // Off while the ring is built: CloudManager takes its list of children in OnEnable and would
    // otherwise find none.
    go.SetActive(false);
    auto& cm = go.AddComponent<CloudManager>();
    cm.material = std::make_shared<Material>(Shader::Find("Skerrow/Cloud"), "Cloud");
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        // Sixteen clouds stand 22.5 degrees apart, moved by up to 0.3 of a step, or 6.75 degrees.
        // Neighbours thus stay at least 9 degrees apart and keep their order.
        const float a = 6.2831853f * (static_cast<float>(i) + SceneryRandom::Range(-0.3f, 0.3f)) / n;
        const float r = SceneryRandom::Range(650, 950), h = SceneryRandom::Range(170, 260);
        GameObject& c = rt.CreateObject("Cloud", &go.scene());
        c.transform().SetParent(&go.transform(), false);
        // Full-size local distances; the manager scales its own object by 0.1, so a radius of 800
        // is drawn at 80.
        c.transform().SetLocalPosition({std::cos(a) * r, h, std::sin(a) * r});
        // Degrees from radians; taking the ring angle off turns the same side of each cloud to the
        // middle.
        c.transform().SetLocalRotation(Quat::Euler(0, -a * 57.29578f + 90, 0));
        c.SetLayer(CloudManager::kLayer);
        Draw(c, SceneryMeshes::Cloud(static_cast<unsigned>(i) + 3), cm.material, false);
    }
    go.SetActive(true);
    return &go.transform();
}

// ---- the course -----------------------------------------------------------------------------------

void BuoyLines(Runtime& rt, Transform& root, const Options& o) {
    const size_t n = o.courseGates.size();
    // One gate gives no leg to line with buoys.
    if (n < 2) return;
    auto mesh = SceneryMeshes::Buoy();
    auto foam = std::make_shared<Material>(Shader::Find("Skerrow/FoamParticle"), "BuoyFoam");
    for (size_t i = 0; i < n; ++i) {
        // The last gate joins up with the first, so the course is treated as closed.
        const Vec3 a = o.courseGates[i], b = o.courseGates[(i + 1) % n];
        // A gate without a width in the options counts as 9 m.
        const float wa = i < o.gateWidths.size() ? o.gateWidths[i] : 9.0f;
        const float wb = (i + 1) % n < o.gateWidths.size() ? o.gateWidths[(i + 1) % n] : 9.0f;
        Vec3 d = b - a;
        d.y = 0;
        const float len = d.Length();
        // Besides sparing short legs, this keeps two gates at one spot from causing a division by
        // zero in the next step.
        if (len < 30) continue;
        d = d * (1.0f / len);
        // The inner side of the course: towards the island at the world's centre.
        Vec3 side(-d.z, 0, d.x);
        const Vec3 mid = (a + b) * 0.5f;
        // Of the two perpendiculars, keeps the one towards the origin. A leg along +x with its
        // middle at z = -100 starts with side +z; the dot product is 100, so it stays.
        if (Vec3::Dot(side, Vec3(-mid.x, 0, -mid.z)) < 0) side = side * -1.0f;
        GameObject& line = rt.CreateObject("Buoy Line " + std::to_string(i), &root.gameObject().scene());
        line.transform().SetParent(&root, false);
        line.SetActive(false);
        // Leaves 24 m free and allows one buoy per 28 m: a leg of 136 m gets 112 / 28 = 4. A leg
        // of 30 m works out at 0 and is raised to 1.
        const int count = std::max(1, static_cast<int>((len - 24) / 28));
        for (int k = 0; k < count; ++k) {
            // Divides by count + 1 so that no buoy stands in a gate: four buoys sit at 0.2, 0.4,
            // 0.6 and 0.8 of the leg.
            const float s = (static_cast<float>(k) + 1) / static_cast<float>(count + 1);
            // The half-width runs evenly from one gate's to the next, and 3.5 m more puts the buoy
            // outside the course.
            const float w = wa + (wb - wa) * s + 3.5f;
            Vec3 p = a + d * (len * s) + side * w;
            p.y = 0;
            GameObject& buoy = Child(rt, line.transform(), "Buoy", p);
            Draw(buoy, mesh, PropMaterial(), false);
        }
        // The last child is the emitter: foam flecks along the line between the buoys.
        GameObject& fx = Child(rt, line.transform(), "Buoy Foam", mid);
        auto& ps = fx.AddComponent<ParticleSystem>();
        ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
        ps.main.startLifetime = 2.5f;
        ps.main.startSpeed = 0;
        ps.main.startSize = 1.4f;
        ps.main.startSizeRandomness = 0.5f;
        ps.main.startColor = {1, 1, 1, 0.5f};
        ps.main.maxParticles = 40;
        // Two flecks a second per buoy, living 2.5 s, keep about 5 alive for each. The cap of 40
        // is reached with 8 buoys.
        ps.emission.rateOverTime = static_cast<float>(count) * 2.0f;
        ps.shape.shapeType = ParticleSystemShapeType::Mesh;
        ps.sizeOverLifetime = Math::AnimationCurve({{0, 0.4f}, {1, 1.2f}});
        // Alpha climbs from 0 to 1 in the first fifth of the life, 0.5 s, and falls back to 0, so
        // flecks neither pop in nor out.
        ps.colorOverLifetime = Math::Gradient({{{1, 1, 1, 1}, 0}}, {{0, 0}, {1, 0.2f}, {0, 1}});
        // A seed per line, starting at 1, so that the lines do not flicker in step.
        ps.randomSeed = static_cast<uint32_t>(i) + 1;
        ps.SetSharedMaterial(foam);
        fx.SetLayer(Layers::NameToLayer("Water"));
        auto& bm = line.AddComponent<BuoyManager>();
        bm.ps = &ps;
        line.SetActive(true);
    }
}

// ---- the shore ------------------------------------------------------------------------------------

void Shore(Runtime& rt, Transform& root, const IslandTerrain& terrain) {
    Scene& scene = root.gameObject().scene();
    // Windsurfers circling slowly off the beach, between the shore and the course.
    GameObject& pivot = Child(rt, root, "Windsurfer Pivot", {0, 0, 0});
    pivot.SetActive(false);
    // At 1.4 degrees a second one round takes a little over four minutes.
    pivot.AddComponent<GenericRotation>().rotationVector = {0, -1.4f, 0};
    GameObject& surfers = Child(rt, root, "Windsurfers", {0, 0, 0});
    surfers.SetActive(false);
    auto& wm = surfers.AddComponent<WindsurferManager>();
    const ColorRGBA sails[] = {{0.95f, 0.8f, 0.1f, 1},
                               {0.1f, 0.6f, 0.9f, 1},
                               {0.9f, 0.2f, 0.5f, 1},
                               {0.3f, 0.85f, 0.35f, 1},
                               {0.95f, 0.45f, 0.1f, 1}};
    const float angles[] = {-1.2f, -0.35f, 1.0f, 2.3f, 3.4f};
    for (int i = 0; i < 5; ++i) {
        const float a = angles[i];
        // 22 m off the beach, but at most 178 m from the centre: a shore radius of 160 gives 178,
        // not 182.
        const float r = std::min(terrain.ShoreRadius(a) + 22.0f, 178.0f);
        // Measured from the world's origin, where the pivot stands, so its turning carries the
        // surfers round on circles.
        const Vec3 p(std::cos(a) * r, 0, std::sin(a) * r);
        GameObject& s = Child(rt, pivot.transform(), "Windsurfer", p);
        // Along the circle (clockwise seen from above, as the pivot turns).
        s.transform().SetRotation(Quat::LookRotation(Vec3(-std::sin(a), 0, std::cos(a)) * -1.0f, Vec3::Up()));
        Draw(s, SceneryMeshes::Windsurfer(sails[i]), PropMaterial(), true);
        // The manager keeps bare pointers to the transforms; both objects are switched on once the
        // list is complete.
        wm.surfers.push_back(&s.transform());
    }
    pivot.SetActive(true);
    surfers.SetActive(true);

    // The pier runs out to sea from the south beach (rows go along -z); moorings beside it.
    const float south = -1.5707963f;
    const float shore = terrain.ShoreRadius(south);
    GameObject& pier = rt.CreateObject("Pier", &scene);
    pier.transform().SetParent(&root, false);
    // Begins 5 m inside the shore radius. Nine sections 3 m apart put the last one 24 m further
    // on, 19 m beyond it.
    pier.transform().SetPosition({14, 0, -shore + 5});
    pier.SetActive(false);
    auto& gs = pier.AddComponent<GridSpawner>();
    // Dress has registered this address already; the spawner stops at the first copy it cannot
    // make.
    gs.spawnedObject = kPierSection;
    gs.columns = 1;
    gs.rows = 9;
    gs.yStep = 3;
    pier.SetActive(true);
    GameObject& moorings = rt.CreateObject("Moorings", &scene);
    moorings.transform().SetParent(&root, false);
    moorings.transform().SetPosition({22, 0, -shore - 8});
    moorings.SetActive(false);
    // With the default steps the moorings stand at x 22, 25 and 28, and 8, 16 and 24 m beyond the
    // shore radius.
    moorings.AddComponent<GridSpawner>().spawnedObject = kMooring; // the default 3 x 3
    moorings.SetActive(true);

    // The lighthouse high on the east headland, its lantern turning: the course's landmark, tall
    // enough that its lantern clears the island's peak from every gate.
    const float east = 0.15f;
    const float lr = terrain.ShoreRadius(east) * 0.45f;
    // Sunk by half a metre so that the foot does not hang free where the ground slopes.
    const Vec3 lp(std::cos(east) * lr, terrain.HeightAt(std::cos(east) * lr, std::sin(east) * lr) - 0.5f,
                  std::sin(east) * lr);
    GameObject& tower = Child(rt, root, "Lighthouse", lp);
    tower.transform().SetLocalScale({1.6f, 1.6f, 1.6f});
    Draw(tower, SceneryMeshes::LighthouseTower(), PropMaterial());
    // Placed at the tower's own origin and scaled by 1.6 with it, so the two meshes stay aligned.
    GameObject& lamp = Child(rt, tower.transform(), "Lantern", lp);
    lamp.SetActive(false);
    Draw(lamp, SceneryMeshes::LighthouseLamp(), PropMaterial(), false);
    // One turn in four seconds.
    lamp.AddComponent<GenericRotation>().rotationVector = {0, 90, 0};
    lamp.SetActive(true);
    IslandRocks::Build(rt, root, terrain);
}

// ---- the island's plants --------------------------------------------------------------------------

// Returns the palms' canopies, for the light map.
std::vector<IslandLightmap::Occluder> Plants(Runtime& rt, Transform& root, const IslandTerrain& terrain) {
    std::vector<IslandLightmap::Occluder> canopies;
    GameObject& veg = Child(rt, root, "Vegetation", {0, 0, 0});
    // Off until the plants stand: VegetationSystem hands out positions in Start, walking the
    // children it finds then.
    veg.SetActive(false);
    veg.AddComponent<VegetationSystem>();
    auto material = std::make_shared<Material>(Shader::Find("Skerrow/Vegetation"), "Vegetation");
    std::vector<std::shared_ptr<Mesh>> palms, grass;
    for (unsigned i = 0; i < 6; ++i) {
        palms.push_back(SceneryMeshes::Palm(i + 11));
        grass.push_back(SceneryMeshes::GrassClump(i + 5));
    }
    auto far = SceneryMeshes::PalmFar();
    const Vec2 c = terrain.settings().centre;
    const float reach = terrain.maxShoreRadius();
    // Tries up to 30 random spots and gives up with nullopt, so a terrain with little suitable
    // ground yields fewer plants instead of an endless loop. The minUp test limits the slope: 0.85
    // allows about 32 degrees, 0.8 about 37.
    auto place = [&](float minH, float maxH, float minUp) -> std::optional<Vec3> {
        for (int tries = 0; tries < 30; ++tries) {
            const float a = SceneryRandom::Range(0, 6.2831853f),
                        r = std::sqrt(SceneryRandom::Value()) * reach;
            const float x = c.x + std::cos(a) * r, z = c.y + std::sin(a) * r;
            const float h = terrain.HeightAt(x, z);
            if (h < minH || h > maxH || terrain.NormalAt(x, z).y < minUp) continue;
            return Vec3(x, h - 0.1f, z);
        }
        return std::nullopt;
    };
    int palmCount = 0;
    // Stops at 34 palms or after 60 attempts, whichever comes first.
    for (int i = 0; i < 60 && palmCount < 34; ++i) {
        // Palms like the lower ground near the beaches.
        const auto p = place(1.2f, 14.0f, 0.85f);
        if (!p) continue;
        ++palmCount;
        // Noted at the same spot as the palm, so that its shade in the light map falls where the
        // palm stands.
        canopies.push_back({{p->x, p->z}, 5.5f, 0.6f});
        GameObject& palm = Child(rt, veg.transform(), "Palm", *p);
        palm.SetActive(false);
        palm.transform().SetRotation(Quat::Euler(0, SceneryRandom::Range(0, 360), 0));
        GameObject& near = Child(rt, palm.transform(), "LOD0", *p);
        near.transform().SetLocalRotation(Quat::Identity());
        // The six shapes are used in turn and shared between palms.
        MeshRenderer& r0 = Draw(near, palms[static_cast<size_t>(i) % palms.size()], material);
        GameObject& distant = Child(rt, palm.transform(), "LOD1", *p);
        distant.transform().SetLocalRotation(Quat::Identity());
        MeshRenderer& r1 = Draw(distant, far, material, false);
        auto& lod = palm.AddComponent<LODGroup>();
        lod.size = 10;
        // Must be set before the palm is enabled, since LodLightmaps reads the levels in OnEnable.
        lod.SetLODs({{0.035f, {&r0}}, {0.008f, {&r1}}});
        palm.AddComponent<LodLightmaps>();
        // Both levels are in one list and get one hue, so the palm keeps its colour when the
        // levels change over.
        palm.AddComponent<RandomHue>().renderers = {&r0, &r1};
        palm.SetActive(true);
    }
    for (int i = 0; i < 45; ++i) {
        const auto p = place(1.0f, 30.0f, 0.8f);
        if (!p) continue;
        GameObject& g = Child(rt, veg.transform(), "Grass", *p);
        g.transform().SetRotation(Quat::Euler(0, SceneryRandom::Range(0, 360), 0));
        const float s = SceneryRandom::Range(1.4f, 2.6f);
        g.transform().SetLocalScale({s, s, s});
        Draw(g, grass[static_cast<size_t>(i) % grass.size()], material, false);
    }
    veg.SetActive(true);
    return canopies;
}

// The island's sky-visibility light map, on the terrain and on everything standing on the land.
void Lightmaps(Runtime& rt, Transform& root, const IslandTerrain& terrain,
               std::span<const IslandLightmap::Occluder> canopies) {
    const IslandLightmap::Baked baked = IslandLightmap::Bake(terrain, canopies);
    LightmapSettings::lightmaps = {baked.map};
    if (GameObject* land = rt.Find("Terrain"))
        for (Renderer* r : land->GetComponentsInChildren<Renderer>(true)) {
            // The terrain spreads over the whole map by its world position; the props below get a
            // place worked out for their own position.
            r->lightmapIndex = 0;
            r->lightmapScaleOffset = baked.worldToUV;
        }
    for (Renderer* r : root.gameObject().GetComponentsInChildren<Renderer>(true)) {
        const Vec3 p = r->transform().position();
        const float ground = terrain.HeightAt(p.x, p.z);
        // Judged by the renderer's origin, not its extent. Ground lower than 0.2 m counts as sea.
        if (ground < 0.2f || p.y > ground + 40) continue; // afloat, or a cloud
        r->lightmapIndex = 0;
        r->lightmapScaleOffset = IslandLightmap::PointScaleOffset(baked, p);
    }
    // The distant palms take their near versions' placement.
    for (LodLightmaps* l : root.gameObject().GetComponentsInChildren<LodLightmaps>(true))
        l->CopyLightmapSettings();
}

} // namespace

// Can be called again: an address already registered is left alone.
void RegisterTemplates(Runtime& rt) {
    Assets& assets = rt.System<Assets>();
    if (!assets.HasTemplate(kPierSection))
        assets.RegisterTemplate(kPierSection, [](GameObject& root) {
            static std::weak_ptr<Mesh> cached;
            auto mesh = cached.lock();
            // The strong pointer is filled first and the weak cache from it; a mesh held by the
            // cache alone would be gone at once. Copies spawned while one is alive share it.
            if (!mesh) cached = mesh = SceneryMeshes::PierSection();
            Draw(root, mesh, PropMaterial());
        });
    if (!assets.HasTemplate(kMooring))
        assets.RegisterTemplate(kMooring, [](GameObject& root) {
            static std::weak_ptr<Mesh> cached;
            auto mesh = cached.lock();
            if (!mesh) cached = mesh = SceneryMeshes::Buoy();
            Draw(root, mesh, PropMaterial(), false);
            root.transform().SetLocalScale({0.6f, 0.6f, 0.6f});
        });
}

// The island as a low dome for the probe's proxy: a sphere cap standing on the coast and as high
// as the peak. Its foot is the shore, so no sea point is inside it and the sea shows no seam.
static Vec4 IslandDome(const IslandTerrain& terrain) {
    // At least 5 m of rise, since a flat terrain would give a division by zero below.
    const float foot = terrain.maxShoreRadius(), rise = std::max(terrain.maxHeight(), 5.0f);
    // The sphere through the peak and the foot circle. A foot of 100 and a rise of 20 give 10400 /
    // 40 = 260, with the centre at -240; at height 0 its radius is again 100.
    const float radius = (foot * foot + rise * rise) / (2 * rise);
    const Vec2 c = terrain.settings().centre;
    return {c.x, rise - radius, c.y, radius};
}

// Where the probe sees the level as a racer does: low over open water beside the longest leg,
// on its outer side, clear of gates and buoys (anything close would fill the whole capture and
// smear across the sea).
static Vec3 ProbePoint(const Options& o, const IslandTerrain& terrain) {
    const size_t n = o.courseGates.size();
    // Without a leg to stand beside, the probe goes 40 m off the south shore.
    if (n < 2) return {0, 3, -terrain.ShoreRadius(-1.5707963f) - 40};
    size_t best = 0;
    // Below any length, so the first leg is taken at the start; of equal legs the earlier one
    // stays.
    float bestLen = -1;
    for (size_t i = 0; i < n; ++i) {
        Vec3 d = o.courseGates[(i + 1) % n] - o.courseGates[i];
        d.y = 0;
        if (d.Length() > bestLen) {
            bestLen = d.Length();
            best = i;
        }
    }
    Vec3 mid = (o.courseGates[best] + o.courseGates[(best + 1) % n]) * 0.5f;
    mid.y = 0;
    // Outward from the world's centre. A middle within 1 m of it has no useful direction, so south
    // is used.
    const Vec3 out = mid.Length() > 1 ? mid.Normalized() : Vec3(0, 0, -1);
    const float width = best < o.gateWidths.size() ? o.gateWidths[best] : 9.0f;
    // With a half-width of 9 m the probe stands 34 m further out than the middle of the leg.
    const Vec3 p = mid + out * (width + 25);
    return {p.x, 3, p.z};
}

DayNightController* Dress(Runtime& rt, const Options& o) {
    // The scenery is built once while its root exists. A later call can still change the time of
    // day, but its other options have no effect.
    if (rt.Find(kRoot)) {
        DayNightController* dn = DayNightController::_instance;
        if (dn && o.timeOfDay) dn->SetTimeOfDay(*o.timeOfDay, true);
        return dn;
    }
    RegisterTemplates(rt);
    // Clouds and plants draw from this one sequence, so leaving the clouds out also moves the
    // plants.
    SceneryRandom::InitState(kScenerySeed);
    GameObject& root = rt.CreateObject(kRoot, &rt.activeScene());
    const IslandTerrain terrain = IslandTerrain::Generate(IslandTerrainSettings{});
    // Null without clouds, which SetTimeOfDay checks for.
    Transform* clouds = o.clouds ? Clouds(rt, root.transform()) : nullptr;
    DayNightController* dn =
        SkyAndLight(rt, root.transform(), clouds, ProbePoint(o, terrain), IslandDome(terrain));
    if (o.buoys) BuoyLines(rt, root.transform(), o);
    if (o.shore) Shore(rt, root.transform(), terrain);
    std::vector<IslandLightmap::Occluder> canopies;
    if (o.vegetation) canopies = Plants(rt, root.transform(), terrain);
    // Runs with an empty canopy list too, so that terrain and props are lit even without plants.
    Lightmaps(rt, root.transform(), terrain, canopies);
    // Overrides the preset chosen in Awake, and asks for a new capture now that the scenery
    // stands.
    if (dn && o.timeOfDay) dn->SetTimeOfDay(*o.timeOfDay, true);
    return dn;
}

void DressBoats(Runtime& rt) {
    auto foam = std::shared_ptr<Material>();
    for (Boat* boat : rt.FindObjectsOfType<Boat>()) {
        Transform& t = boat->transform();
        // The foam object marks a boat as dressed, so a repeated call adds nothing to it.
        if (t.Find("Foam")) continue;
        // Created for the first boat that needs it and shared by the others dressed in this call.
        if (!foam) foam = std::make_shared<Material>(Shader::Find("Skerrow/FoamParticle"), "BoatFoam");
        GameObject& fx = rt.CreateObject("Foam", &boat->gameObject().scene());
        fx.SetActive(false);
        fx.transform().SetParent(&t, false);
        fx.transform().SetLocalPosition({0, 0, -1.6f});
        fx.SetLayer(Layers::NameToLayer("Water"));
        auto& ps = fx.AddComponent<ParticleSystem>();
        // In world space the foam stays on the water behind while the boat moves on.
        ps.main.simulationSpace = ParticleSystemSimulationSpace::World;
        ps.main.startLifetime = 1.2f;
        ps.main.startSpeed = 0.3f;
        ps.main.startSize = 1.2f;
        ps.main.startSizeRandomness = 0.4f;
        ps.main.maxParticles = 80;
        ps.main.drag = 1.0f;
        // At this rate about 29 flecks are alive at once (24 x 1.2 s), well under the cap of 80.
        ps.emission.rateOverTime = 24;
        ps.shape.shapeType = ParticleSystemShapeType::Box;
        ps.shape.scale = {1.4f, 0, 2.0f};
        ps.sizeOverLifetime = Math::AnimationCurve({{0, 0.6f}, {1, 1.5f}});
        ps.colorOverLifetime = Math::Gradient({{{1, 1, 1, 1}, 0}}, {{0.35f, 0}, {0.2f, 0.4f}, {0, 1}});
        // Differs from boat to boat, so their foam does not look alike.
        ps.randomSeed = static_cast<uint32_t>(boat->GetInstanceID());
        ps.SetSharedMaterial(foam);
        auto& gen = fx.AddComponent<BoatFoamGenerator>();
        // The generator gets its boat, emitter and water level while the object is still off.
        gen.boatTransform = &t;
        gen.ps = &ps;
        gen.waterLevel = 0;
        fx.SetActive(true);

        GameObject& lamps = rt.CreateObject("Lamps", &boat->gameObject().scene());
        lamps.transform().SetParent(&t, false);
        // On the boat's own layer, so cameras that leave out the boat by layer leave out its lamps
        // too.
        lamps.SetLayer(boat->gameObject().layer());
        Draw(lamps, SceneryMeshes::BoatLamps(4.6f, 1.9f), PropMaterial(), false);
    }
}

} // namespace Skerrow::IslandDressing
