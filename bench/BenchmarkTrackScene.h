// The generated benchmark track's collision scene (content/tracks/Benchmark.json through the track
// generator), built on a null driver: shared by the benchmarks that need the track's floor and
// walls.
#pragma once

#include "collada/CColladaDatabase.h"
#include "collada/CMeshSceneNode.h"
#include "collada/CResFile.h"
#include "collada/CResFileManager.h"
#include "collada/CRootSceneNode.h"
#include "track/TrackGenerator.h"
#include "video/CNullDriver.h"
#include "zorvikCleanup.h"

#include <string>

namespace benchtrack {

// The first mesh node at or below node.
inline zorvik::scene::ISceneNode* meshNodeBelow(zorvik::scene::ISceneNode* node) {
    if (!node) return nullptr;
    if (node->getType() == zorvik::collada::CMeshSceneNode::Type) return node;
    for (zorvik::scene::ISceneNode* child : node->getChildren())
        if (zorvik::scene::ISceneNode* found = meshNodeBelow(child)) return found;
    return nullptr;
}

// Starts the engine pieces the scene needs (once per process) and builds the collision scene from
// the description in tracksDir; null with error set when the track cannot be made.
inline boost::intrusive_ptr<zorvik::collada::CRootSceneNode> loadCollisionScene(const std::string& tracksDir,
                                                                              std::string& error) {
    using namespace zorvik;
    initCleanupCallbacks();
    new collada::CResFileManager(nullptr);
    video::CNullDriver* driver = new video::CNullDriver(nullptr, core::dimension2di(64, 64));
    qxtools::track::TrackDescription description;
    qxtools::track::GeneratedTrack track;
    if (!qxtools::track::readTrackDescription(tracksDir + "/Benchmark.json", description, &error) ||
        !qxtools::track::generateTrack(description, track, &error))
        return nullptr;
    const std::string* bytes = track.file("BenchmarkCol.bdae");
    if (!bytes) {
        error = "no BenchmarkCol.bdae";
        return nullptr;
    }
    collada::CColladaDatabase database(
        collada::CResFile::loadFromMemory(bytes->data(), bytes->size(), "BenchmarkCol.bdae", 0));
    if (!database.isValid()) {
        error = "BenchmarkCol.bdae does not load";
        return nullptr;
    }
    return database.buildScene(driver);
}

} // namespace benchtrack
