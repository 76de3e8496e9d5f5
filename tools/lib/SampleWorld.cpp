/*
 * Turns two kinds of JSON description into content files: hills into a grey PNG, and a tree of
 * nodes into an XML scene. Both writers read and check the JSON first, build engine objects in
 * memory, encode them into a memory file and write that to disk as the last step, so a bad
 * description fails before the output path is touched. The small readers treat a key that is left
 * out as success and keep the caller's value, which is how defaults work throughout. Scene nodes
 * are added depth first by SceneBuilder, whose messages gain the description's path in
 * writeXmlScene.
 */
#include "SampleWorld.h"

#include "ContentFolder.h"
#include "ToolSupport.h"

#include "CAttributes.h"
#include "CEngineObjectFactory.h"
#include "CMemoryWriteFile.h"
#include "IFileSystem.h"
#include "IReadFile.h"
#include "scene/CSceneManager.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/IParticleSystemSceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "video/CImage.h"
#include "video/CNullDriver.h"
#include "video/IImageWriter.h"

#include "scene/EffectCompiler.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace qxtools {

namespace {

using namespace zorvik;

// The object check comes before any lookup because the JSON library throws when a key is looked up
// in an array, number or string. After a true return, callers can use isMember and operator[] with
// names freely.
bool readJson(const std::string& path, Json::Value& out, std::string* error) {
    if (!qxtools::scene::readJsonFile(path, out, error)) return false;
    if (!out.isObject()) return fail(error, path + ": not a JSON object");
    return true;
}

// The string is built from pointer and length rather than as C text, so zero bytes inside a PNG do
// not cut it short.
bool writeMemoryFile(const std::string& path, io::CMemoryWriteFile* file, std::string* error) {
    const std::string bytes(reinterpret_cast<const char*>(file->getData()), static_cast<std::size_t>(file->getSize()));
    return writeWholeFile(path, bytes, error);
}

// A missing key succeeds and leaves out as it was, so callers put the default there first. A key
// present with the value null is refused, because null is not numeric.
bool readNumber(const Json::Value& v, const char* key, double& out, std::string* error) {
    if (!v.isMember(key)) return true;
    if (!v[key].isNumeric()) return fail(error, std::string("\"") + key + "\" must be a number");
    out = v[key].asDouble();
    return true;
}

// Follows readNumber for missing keys. The vector is assigned after all three elements pass, so a
// refused list such as [1, 2] leaves the default in out untouched.
bool readVector(const Json::Value& v, const char* key, core::vector3df& out, std::string* error) {
    if (!v.isMember(key)) return true;
    const Json::Value& list = v[key];
    if (!list.isArray() || list.size() != 3 || !list[0].isNumeric() || !list[1].isNumeric() || !list[2].isNumeric())
        return fail(error, std::string("\"") + key + "\" must be three numbers");
    out = core::vector3df(list[0].asFloat(), list[1].asFloat(), list[2].asFloat());
    return true;
}

// Adds described nodes to a scene manager. It borrows the manager, the file system and the error
// string, which must outlive it, and keeps its own copy of the folder name. A failure does not
// take back nodes already added, so after a false return the whole scene has to be given up.
class SceneBuilder {
public:
    SceneBuilder(zorvik::scene::CSceneManager* smgr, io::IFileSystem* fs, std::string dataDir, std::string* error)
        : Smgr(smgr), Fs(fs), DataDir(std::move(dataDir)), Error(error) {}

    // Makes one node through the factories, sets it up, then calls itself for each child with this
    // node as the parent. The steps run from node to heightmap or particles, then placement,
    // animators and children, and the first failure ends the walk up through every level.
    bool addNode(const Json::Value& v, zorvik::scene::ISceneNode* parent) {
        if (!v.isObject() || !v["type"].isString()) return fail(Error, "a node needs a \"type\"");
        const std::string type = v["type"].asString();
        zorvik::scene::ISceneNode* node = Smgr->addSceneNode(type.c_str(), parent);
        if (!node) return fail(Error, "no node of type \"" + type + "\"");
        if (v.isMember("name")) node->setName(v["name"].asString().c_str());
        if (v.isMember("id")) {
            if (!v["id"].isInt()) return fail(Error, "\"id\" must be a whole number");
            node->setID(v["id"].asInt());
        }
        // The factory's own placement is the default, so a description without "scale" keeps
        // whatever scale this node type starts with.
        core::vector3df position = node->getPosition();
        core::vector3df scale = node->getScale();
        if (!readVector(v, "position", position, Error) || !readVector(v, "scale", scale, Error)) return false;
        if (v.isMember("heightmap")) {
            // The static_cast is valid only for a real terrain node, so the type id is tested
            // first and any other node ends in the error.
            auto* terrain = node->getType() == zorvik::scene::ESNT_TERRAIN ? static_cast<zorvik::scene::CTerrainSceneNode*>(node) : nullptr;
            if (!terrain) return fail(Error, "\"heightmap\" is for terrain nodes");
            if (!loadHeightmap(terrain, v["heightmap"].asString())) return false;
        }
        if (v.isMember("particles")) {
            auto* particles = dynamic_cast<zorvik::scene::IParticleSystemSceneNode*>(node);
            if (!particles) return fail(Error, "\"particles\" is for particleSystem nodes");
            if (!addParticles(v["particles"], particles)) return false;
        }
        // Applied after the heightmap is loaded, with values taken before it. If loading changes
        // the node's scale or position, the described ones are put back here.
        node->setScale(scale);
        node->setPosition(position);
        // A missing list reads as null, which has no elements, so nodes without animators or
        // children pass straight through both loops.
        for (const Json::Value& a : v["animators"])
            if (!addAnimator(a, node)) return false;
        for (const Json::Value& child : v["children"])
            if (!addNode(child, node)) return false;
        return true;
    }

private:
    // Read from the data folder but named as the game opens it (relative to the data folder).
    bool loadHeightmap(zorvik::scene::CTerrainSceneNode* terrain, const std::string& name) {
        // The read file is made over this buffer's memory. The buffer is declared before the file
        // and is therefore destroyed after it; swapping the two would leave the file with a
        // dangling pointer on return.
        std::string data;
        if (!readWholeFile((std::filesystem::path(DataDir) / name).string(), data, nullptr))
            return fail(Error, "cannot read heightmap " + name + " in " + DataDir);
        auto file = adopt(Fs->createMemoryReadFile(data.data(), static_cast<s32>(data.size()), name.c_str(), false));
        if (!file || !terrain->loadHeightmap(file.get())) return fail(Error, "heightmap " + name + " does not load");
        return true;
    }

    // Two whole numbers of at least 0 (a range); false with the error otherwise.
    bool readRange(const Json::Value& v, const char* key, u32& low, u32& high) {
        // The test isUInt refuses negatives, fractions and values beyond 32 bits. Callers check
        // that the key exists, because a missing one fails here instead of keeping the default.
        const Json::Value& list = v[key];
        if (!list.isArray() || list.size() != 2 || !list[0].isUInt() || !list[1].isUInt())
            return fail(Error, std::string("\"") + key + "\" must be two whole numbers");
        low = list[0].asUInt();
        high = list[1].asUInt();
        return true;
    }

    // The eight characters must all be used up by the conversion, which the end pointer shows. For
    // "80FF4000" the shifts give red 255, green 64, blue 0 and alpha 128, and alpha goes to SColor
    // last although it is written first. A value that is not text becomes an empty string and
    // fails the length test.
    bool readColor(const Json::Value& v, video::SColor& out) {
        const std::string text = v.isString() ? v.asString() : "";
        char* end = nullptr;
        const unsigned long c = std::strtoul(text.c_str(), &end, 16);
        if (text.size() != 8 || !end || *end) return fail(Error, "colours are eight hex digits AARRGGBB");
        out = video::SColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
        return true;
    }

    // The emitter (a "point" or a "box", the kinds scene files keep) and the affectors whose
    // values scene files keep: gravity, fadeOut, size and spin.
    bool addParticles(const Json::Value& v, zorvik::scene::IParticleSystemSceneNode* node) {
        using namespace zorvik::scene;
        if (!v.isObject()) return fail(Error, "\"particles\" must be an object");
        // These values stand for every key the description leaves out. A range is replaced as a
        // pair, so "rate" cannot change the lower bound alone.
        core::vector3df direction(0.f, 0.03f, 0.f);
        u32 minRate = 5, maxRate = 10, minLife = 2000, maxLife = 4000;
        video::SColor colors[2] = {video::SColor(0, 0, 0, 255), video::SColor(255, 255, 255, 255)};
        double angle = 0;
        if (!readVector(v, "direction", direction, Error) || !readNumber(v, "angle", angle, Error)) return false;
        // Written as a negated range so that a NaN would fail too. The check also keeps the later
        // cast to s32 in range; the cast drops fractions, so 45.9 becomes 45.
        if (!(angle >= 0 && angle <= 360)) return fail(Error, "\"angle\" must be 0 to 360 degrees");
        if (v.isMember("rate") && !readRange(v, "rate", minRate, maxRate)) return false;
        if (v.isMember("life") && !readRange(v, "life", minLife, maxLife)) return false;
        if (v.isMember("colors")) {
            if (!v["colors"].isArray() || v["colors"].size() != 2) return fail(Error, "\"colors\" must be two colours");
            if (!readColor(v["colors"][0], colors[0]) || !readColor(v["colors"][1], colors[1])) return false;
        }
        // A missing "emitter" reads as an empty string and ends in the error of the last branch,
        // so particles cannot be described without one.
        const std::string kind = v["emitter"].asString();
        IParticleEmitter* emitter = nullptr;
        if (kind == "point") {
            emitter = node->createPointEmitter(direction, minRate, maxRate, colors[0], colors[1], minLife, maxLife,
                                               static_cast<s32>(angle));
        } else if (kind == "box") {
            const Json::Value& b = v["box"];
            if (!b.isArray() || b.size() != 6) return fail(Error, "\"box\" must be six numbers");
            f32 c[6];
            for (Json::ArrayIndex i = 0; i < 6; ++i) {
                // Each element is tested before conversion, since asFloat throws on text or a
                // list.
                if (!b[i].isNumeric()) return fail(Error, "\"box\" must be six numbers");
                c[i] = b[i].asFloat();
            }
            emitter = node->createBoxEmitter(core::aabbox3df(c[0], c[1], c[2], c[3], c[4], c[5]), direction, minRate,
                                             maxRate, colors[0], colors[1], minLife, maxLife, static_cast<s32>(angle));
        } else {
            return fail(Error, "\"emitter\" must be \"point\" or \"box\"");
        }
        // The reference from the create call is given up only after the node has been handed the
        // emitter. Dropping it first could destroy the emitter before the node holds it.
        node->setEmitter(emitter);
        emitter->drop();

        // One set of defaults serves all four kinds, and each kind picks what it needs: fadeOut
        // takes "color" and "time", spin takes "time" and "variation". Values a kind does not use
        // are still checked. Affectors are added in the order of the list.
        for (const Json::Value& a : v["affectors"]) {
            const std::string type = a["type"].asString();
            double time = 1000, size = 1, variation = 0, grow = 1000, fade = 0;
            core::vector3df gravity(0.f, -0.03f, 0.f);
            video::SColor target(0, 0, 0, 0);
            if (!readNumber(a, "time", time, Error) || !readNumber(a, "size", size, Error) ||
                !readNumber(a, "variation", variation, Error) || !readNumber(a, "grow", grow, Error) ||
                !readNumber(a, "fade", fade, Error) || !readVector(a, "vector", gravity, Error))
                return false;
            if (a.isMember("color") && !readColor(a["color"], target)) return false;
            // Converting a double outside the range of u32 is undefined, so all three times are
            // bounded before the casts below. The upper limit is the largest 32-bit value.
            for (double t : {time, grow, fade})
                if (!(t >= 0 && t <= 4294967295.0)) return fail(Error, "affector times are milliseconds from 0");
            IParticleAffector* affector = nullptr;
            if (type == "gravity") affector = node->createGravityAffector(gravity, static_cast<u32>(time));
            else if (type == "fadeOut") affector = node->createFadeOutAffector(target, static_cast<u32>(time));
            else if (type == "size")
                affector = node->createSizeAffector(static_cast<f32>(size), static_cast<f32>(variation),
                                                    static_cast<u32>(grow), static_cast<u32>(fade));
            else if (type == "spin") affector = node->createSpinAffector(static_cast<u32>(time), static_cast<f32>(variation));
            else return fail(Error, "no affector of type \"" + type + "\" (gravity, fadeOut, size, spin)");
            node->addAffector(affector);
            affector->drop();
        }
        return true;
    }

    // Tries the factories in turn until one knows the type, then changes its settings by a round
    // trip: write the animator's attributes out, replace some, read them back. This way no cast to
    // a particular animator class is needed.
    bool addAnimator(const Json::Value& v, zorvik::scene::ISceneNode* node) {
        if (!v.isObject() || !v["type"].isString()) return fail(Error, "an animator needs a \"type\"");
        const std::string type = v["type"].asString();
        zorvik::scene::ISceneNodeAnimator* animator = nullptr;
        for (u32 i = 0; i < Smgr->AnimatorFactories.size() && !animator; ++i)
            animator = Smgr->AnimatorFactories[i]->createAnimator(type.c_str(), node);
        if (!animator) return fail(Error, "no animator of type \"" + type + "\"");
        auto held = adopt(animator);
        // Settings given in the description replace the attributes of the same name.
        auto attributes = adopt(new io::CAttributes());
        animator->serializeAttributes(attributes.get());
        // The animator's present values are the defaults, so giving just "speed" leaves the radius
        // and centre as the factory set them.
        double radius = attributes->getFloat("Radius"), speed = attributes->getFloat("Speed");
        core::vector3df center = attributes->getVector3d("Center");
        if (!readNumber(v, "radius", radius, Error) || !readNumber(v, "speed", speed, Error) ||
            !readVector(v, "center", center, Error))
            return false;
        // Settings are written back only under names the animator itself listed. A "radius" given
        // to an animator without that attribute is checked as a number and then has no effect.
        if (attributes->hasAttribute("Radius")) attributes->setFloat("Radius", static_cast<f32>(radius));
        if (attributes->hasAttribute("Speed")) attributes->setFloat("Speed", static_cast<f32>(speed));
        if (attributes->hasAttribute("Center")) attributes->setVector3d("Center", center);
        animator->deserializeAttributes(attributes.get());
        return true;
    }

    zorvik::scene::CSceneManager* Smgr;
    io::IFileSystem* Fs;
    std::string DataDir;
    // Receives the reason alone, such as a node type that does not exist; writeXmlScene puts the
    // file's path in front.
    std::string* Error;
};

} // namespace

bool readHeightmapDescription(const std::string& jsonPath, HeightmapDescription& out, std::string* error) {
    Json::Value v;
    if (!readJson(jsonPath, v, error)) return false;
    // Cleared first, so that a structure used before does not keep old hills and each key left out
    // falls back to the structure's defaults. After a failure out may be partly filled.
    out = HeightmapDescription();
    if (v.isMember("size")) {
        // The upper limit keeps the picture to 4097 x 4097, about 16.8 million one-byte pixels,
        // and the lower one leaves at least one cell between two grid points.
        if (!v["size"].isInt() || v["size"].asInt() < 2 || v["size"].asInt() > 4097)
            return fail(error, jsonPath + ": \"size\" must be a whole number from 2 to 4097");
        out.Size = v["size"].asInt();
    }
    if (v.isMember("seed")) {
        if (!v["seed"].isUInt()) return fail(error, jsonPath + ": \"seed\" must be a whole number");
        out.Seed = v["seed"].asUInt();
    }
    if (!readNumber(v, "base", out.Base, error) || !readNumber(v, "roughness", out.Roughness, error)) return false;
    for (const Json::Value& h : v["hills"]) {
        HeightmapHill hill;
        if (!h.isObject() || !readNumber(h, "x", hill.X, error) || !readNumber(h, "z", hill.Z, error) ||
            !readNumber(h, "radius", hill.Radius, error) || !readNumber(h, "height", hill.Height, error))
            return fail(error, jsonPath + ": a hill takes the numbers \"x\", \"z\", \"radius\" and \"height\"");
        // The radius squared is a divisor in makeHeightmap, and a zero there would give 0/0 at the
        // hill's centre.
        if (hill.Radius <= 0.0) return fail(error, jsonPath + ": a hill's radius must be positive");
        out.Hills.push_back(hill);
    }
    return true;
}

// Each pixel is the base plus every hill's bell plus a random bump. With base 10 and a hill of
// height 100 and radius 8, the centre gets 110 and a pixel 8 cells away gets 10 + 100/e, rounded
// to 47. Hills add up where they overlap.
std::vector<uint8_t> makeHeightmap(const HeightmapDescription& d) {
    std::mt19937 random(d.Seed);
    std::uniform_real_distribution<double> bump(-d.Roughness, d.Roughness);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(d.Size) * static_cast<std::size_t>(d.Size));
    for (int z = 0; z < d.Size; ++z) {
        for (int x = 0; x < d.Size; ++x) {
            double h = d.Base;
            for (const HeightmapHill& hill : d.Hills) {
                const double dx = x - hill.X, dz = z - hill.Z;
                h += hill.Height * std::exp(-(dx * dx + dz * dz) / (hill.Radius * hill.Radius));
            }
            // The generator advances once per pixel, row by row, so changing the loop order or the
            // number of draws changes the whole picture for a given seed.
            if (d.Roughness > 0.0) h += bump(random);
            // Rounding and clamping happen before the narrowing cast, which would otherwise wrap:
            // 300 becomes 255 instead of 44.
            pixels[static_cast<std::size_t>(z) * static_cast<std::size_t>(d.Size) + static_cast<std::size_t>(x)] =
                static_cast<uint8_t>(std::clamp(std::lround(h), 0L, 255L));
        }
    }
    return pixels;
}

bool writeHeightmapPng(const std::string& jsonPath, const std::string& outPng, std::string* error) {
    HeightmapDescription d;
    if (!readHeightmapDescription(jsonPath, d, error)) return false;
    // The image below is made over this vector's memory, so the vector has to stay alive and keep
    // its size until the writer is done.
    std::vector<uint8_t> pixels = makeHeightmap(d);
    const core::dimension2d<u32> size(static_cast<u32>(d.Size), static_cast<u32>(d.Size));
    auto image = adopt(new video::CImage(video::EPF_L8, size, pixels.data(), true, false));
    auto writer = adopt(video::createPNGWriter());
    auto file = adopt(new io::CMemoryWriteFile());
    if (!writer || !writer->writeImage(file.get(), image.get())) return fail(error, "cannot encode " + outPng);
    return writeMemoryFile(outPng, file.get(), error);
}

// Builds the scene without a window, on the null driver. The manager is declared after the driver
// and file system it was given, so it is released before them.
bool writeXmlScene(const std::string& jsonPath, const std::string& dataDir, const std::string& outFile,
                   std::string* error) {
    Json::Value v;
    if (!readJson(jsonPath, v, error)) return false;
    io::IFileSystem* rawFs = nullptr;
    CEngineObjectFactory::getActive()->createFileSystem(rawFs);
    auto fs = adopt(rawFs);
    auto driver = adopt(video::createNullDriver(nullptr, core::dimension2di(640, 480)));
    if (!fs || !driver) return fail(error, "no file system or driver");
    auto smgr = adopt(new zorvik::scene::CSceneManager(driver.get(), fs.get()));
    if (v.isMember("name")) smgr->getRootSceneNode()->setName(v["name"].asString().c_str());
    // Inner messages are collected here instead of in the caller's string, so that the
    // description's path can be put in front of them.
    std::string why;
    core::vector3df ambient;
    if (!readVector(v, "ambient", ambient, &why)) return fail(error, jsonPath + ": " + why);
    // The colour travels as X, Y and Z of a vector so that readVector can check it; alpha is fixed
    // at 1.
    smgr->AmbientLight = video::SColorf(ambient.X, ambient.Y, ambient.Z, 1.f);
    SceneBuilder builder(smgr.get(), fs.get(), dataDir, &why);
    for (const Json::Value& node : v["nodes"])
        if (!builder.addNode(node, nullptr)) return fail(error, jsonPath + ": " + why);
    auto file = adopt(new io::CMemoryWriteFile());
    if (!smgr->saveScene(file.get())) return fail(error, "cannot write the scene " + outFile);
    return writeMemoryFile(outFile, file.get(), error);
}

} // namespace qxtools
