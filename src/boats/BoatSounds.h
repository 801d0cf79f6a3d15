#pragma once
// BoatSounds: the looping clips a boat plays, synthesised when a device first plays them (the game ships no
// audio files). Both loop seamlessly: every tone has a whole number of cycles in the clip and the noise is
// filtered round the loop, so the last sample runs on into the first.
#include <memory>

#include "platform/audio/Audio.h"

namespace Skerrow::BoatSounds {

inline constexpr int kSampleRate = 22050;

/// A small two-stroke outboard at cruising revs: a buzzy 80 Hz firing note with its harmonics,
/// the putter of uneven firing and a breath of exhaust noise. 2 s long. The engine pitches it
/// with speed.
std::shared_ptr<Audio::AudioClip> OutboardDrone(int sampleRate = kSampleRate);
/// Water rushing past the hull: band-limited noise with slow swells and splashes. 4 s long.
std::shared_ptr<Audio::AudioClip> WaterWash(int sampleRate = kSampleRate);

} // namespace Skerrow::BoatSounds
