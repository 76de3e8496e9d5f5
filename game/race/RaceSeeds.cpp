/*
 * Passes the same seed to each generator in turn, so that equal seeds start all of them from equal
 * states. A generator added to the race world has to be seeded here as well, or its draws would
 * differ between replays.
 */
#include "race/RaceSeeds.h"

#include "race/RaceCarRandom.h"
#include "race/RaceEndPages.h"
#include "track/AIBehaviour.h"
#include "track/AIDriver.h"
#include "track/SceneCamera.h"
#include "track/SceneObjectRaceTypes.h"
#include "track/SceneObjectTypes.h"
#include "track/SceneObjectZoneTypes.h"
#include "track/TrackScene.h"
#include "track/TrafficCar.h"
#include "track/TrafficManager.h"

#include "ps/ParticleRandom.h"

void SeedRaceWorld(uint32_t seed) {
    TrackSceneRandom::SetSeed(seed);
    SeedCameraRandom(seed);
    // A traffic manager made after this call does not get the seed from here.
    if (TrafficManager* traffic = TrafficManager::FindInstance()) traffic->SetSeed(seed);
    TrafficCar::SetSeed(seed);
    RaceCarRandom::SetSeed(seed);
    RaceCarRandom::SetEffectSeed(seed);
    AIDriver::SetRandomState(seed);
    AIBehaviour::SetRandomState(seed);
    zorvik::ps::setDefaultRandomSeed(seed);
    SceneObjectType11::SetSeed(seed);
    SceneObjectType12::SetSeed(seed);
    SceneObjectType18::SetSeed(seed);
    SceneObjectType21::SetSeed(seed);
    RaceEndRandom::SetSeed(seed);
}
