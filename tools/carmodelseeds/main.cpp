// Writes the seed corpus of the car-model fuzz target: the four variants of a car with driver
// poses, and damaged ones (cut short, nodes renamed or doubled, a named node without a mesh, no
// nodes at all, morph targets renamed, morphers without targets).
// Usage: carmodelseeds <dir>
#include "ContentFolder.h"
#include "cars/CarModelWriter.h"
#include "scene/SceneFileWriter.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace qxtools;

namespace {

// The container with its JSON document changed (empty when it is not one).
std::string edited(const std::string& bytes, const std::function<void(Json::Value&)>& change) {
    std::string out;
    scene::editSceneContainer(bytes, change, out);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: carmodelseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    cars::CarModelParams params;
    params.BaseName = "SeedCar";
    params.DriverPoses = true;
    std::string error;
    bool ok = true;
    auto put = [&](const std::string& name, const std::string& bytes) {
        ok &= writeWholeFile((dir / name).string(), bytes, &error);
    };
    std::string hiRes;
    for (cars::CarModelVariant variant : cars::kCarModelVariants) {
        std::string bytes;
        if (!cars::buildCarModel(params, variant, bytes, &error)) {
            std::fprintf(stderr, "carmodelseeds: %s\n", error.c_str());
            return 1;
        }
        put(std::string("SeedCar") + cars::carModelSuffix(variant), bytes);
        if (variant == cars::CarModelVariant::HiResMorph) hiRes = bytes;
    }
    put("cut_short.bdae", hiRes.substr(0, hiRes.size() / 2));
    put("renamed_nodes.bdae", edited(hiRes, [](Json::Value& doc) {
            for (Json::Value& node : doc["nodes"])
                if (node["name"].asString().rfind("Wheel", 0) == 0) node["name"] = "Gone";
        }));
    put("doubled_nodes.bdae", edited(hiRes, [](Json::Value& doc) {
            for (Json::Value& node : doc["nodes"])
                if (node["name"].asString() == "LowRes") node["name"] = "HiRes";
        }));
    put("empty_named_nodes.bdae", edited(hiRes, [](Json::Value& doc) {
            // Named nodes whose mesh child is gone: the meshes become plain nodes.
            for (Json::Value& node : doc["nodes"])
                if (node["kind"].asString() == "mesh") {
                    node["kind"] = "node";
                    node.removeMember("mesh");
                }
        }));
    put("no_nodes.bdae", edited(hiRes, [](Json::Value& doc) { doc["nodes"] = Json::Value(Json::arrayValue); }));
    put("renamed_targets.bdae", edited(hiRes, [](Json::Value& doc) {
            for (Json::Value& mesh : doc["meshes"])
                if (mesh["name"].asString().find("_F-mesh") != std::string::npos) mesh["name"] = "Other";
        }));
    put("empty_morphers.bdae", edited(hiRes, [](Json::Value& doc) {
            for (Json::Value& morpher : doc["morphers"]) {
                morpher["targets"] = Json::Value(Json::arrayValue);
                morpher["weights"] = Json::Value(Json::arrayValue);
            }
        }));
    if (!ok) {
        std::fprintf(stderr, "carmodelseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
