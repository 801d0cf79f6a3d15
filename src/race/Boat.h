#pragma once
// Boat: the race state of one racing boat. Counts checkpoints strictly in course order as its
// body enters the track's gates, counts laps and split times at the start line, reports its
// finish, feeds its display, holds itself at its grid slot before the start, widens its follow
// camera with speed, wears its livery and attaches the player's or the computer's controller.
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "race/BoatData.h"
#include "race/WaypointGroup.h"

namespace Skerrow {

class Camera;
class BoatMotor;
class MeshRenderer;
class RaceDisplay;
class Rigidbody;

class Boat : public Component {
public:
    Boat();
    ~Boat() override;

    MeshRenderer* boatRenderer = nullptr;   // the hull
    MeshRenderer* engineRenderer = nullptr; // the outboard motor
    BoatMotor* engine = nullptr;
    std::string type; // authoring text; the race does not read it

    int Place = 0;           // 1 = leading; written by the race session
    float LapPercentage = 0; // share of the current lap, 0..1
    int LapCount = 0;        // laps begun
    bool MatchComplete = false;
    /// Ranked last without finishing: the rest of the field finished and the time ran out.
    bool DidNotFinish = false;
    /// Race time at every counted crossing of the start line.
    std::vector<float> SplitTimes;

    /// How the boat crossed the finish, to order boats that finish in the same frame or step.
    struct FinishCrossing {
        float stepTime = 0;     // physics clock at the end of the step that found the crossing
        bool timed = false;     // the boat was moving through the gate, so secondsEarly holds
        float secondsEarly = 0; // how long before the step's end its centre crossed the line
        float metresPast = 0;   // how far past the line its centre was at the step's end
    };
    FinishCrossing finishCrossing;
    /// a crossed the finish before b.
    static bool CrossedBefore(const FinishCrossing& a, const FinishCrossing& b);

    Camera* cam = nullptr;         // the boat's own follow camera
    RaceDisplay* RaceUi = nullptr; // the display bound to this boat, or null

    /// Shader property identifiers of the livery colours "_Color1" and "_Color2".
    static const int LiveryPrimary;
    static const int LiveryTrim;

    /// player = roster position + 1.
    void Setup(int player, bool isHuman, const BoatLivery& livery);
    void SetupController(bool isHuman);
    /// Puts the boat back on the course near where it is, still, at its spawn height.
    void ResetPosition();
    /// Raised after ResetPosition has moved a boat: whatever follows it should cut, not chase.
    static inline Event<Boat&> positionReset;
    void Colorize(const BoatLivery& livery);
    void Colorize(const ColorRGBA& primaryColor, const ColorRGBA& trimColor, bool random);
    void ColorizeInvoke();
    void UpdateLaps();
    void EnteredCheckPoint(int index);

    int playerIndex() const { return _playerIndex; }
    Component* controller() const { return _controller; }
    const WaypointGroup::Waypoint* lastCheckpoint() const { return _lastCheckpoint; }
    const WaypointGroup::Waypoint* nextCheckpoint() const { return _nextCheckpoint; }
    int checkPointCount() const { return _checkPointCount; }

    /// The boat's rigid body (the engine's, else the one on this object), or null.
    Rigidbody* body() const;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void LateUpdate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    void LinkEngine();
    FinishCrossing MeasureCrossing(const WaypointGroup& track) const;

    Mat4 _spawnPosition;
    WaypointGroup::Waypoint* _lastCheckpoint = nullptr;
    WaypointGroup::Waypoint* _nextCheckpoint = nullptr;
    float _camFovVel = 0;
    Component* _controller = nullptr;
    int _playerIndex = 0;
    int _lastCheckPointIndex = -1;
    int _checkPointCount = -1;
};

} // namespace Skerrow
