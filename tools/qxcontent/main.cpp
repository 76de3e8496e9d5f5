// qxcontent: prepares the game's content.
//   qxcontent index [--key N] <srcdir> <outdir>   data files under stored names and file000000.dat
//   qxcontent zip [--store] <srcdir> <out.zip>     a zip archive (deflated members unless --store)
//   qxcontent pak <srcdir> <out.pak>               a PAK archive
//   qxcontent seeds <kind> <corpusdir>             a fuzz seed corpus (zip, pak, file_index, bdae)
//   qxcontent effects <source.json> <out.bdae>     a scene file of effects from JSON + GLSL sources
//   qxcontent scene <source.json|model.gltf> <out.bdae>  a scene file from a description or a glTF model
//   qxcontent dump <file.bdae>                     a scene file as canonical text
//   qxcontent heightmap <source.json> <out.png>    a grey terrain heightmap from a description of hills
//   qxcontent xmlscene <source.json> <datadir> <out.xml>  an XML scene file written by the engine
//   qxcontent batches <source.json> <out.batch>    a batch mesh archive of coloured quads
//   qxcontent zdn <description.json> <out.zdn>     an interactive-music container
//   qxcontent track <description.json> <outdir>    a generated track's five files and its textures
//   qxcontent cars <description.json> <dir> [<texdir>]  the 45 car and 9 traffic pack files, the
//                                                  car models and their images
//   qxcontent texture <description.json> <out.tga|png>  a procedural image from a list of layers
//   qxcontent bitmapfont <description.json> <out.bmp>  a corner-marked bitmap font image
//   qxcontent textpacks <table.tsv|dir> <outdir>   the ten text pack files (ID.bar, UK.bar, ...)
//   qxcontent career <description.json> <outdir> [--tracks DIR]  the career tables file01c.bin and
//                                                  file01e.bin (track ids from DIR's track descriptions)
//   qxcontent soundbank <bank.json> <out.bin>      the sound bank file00a.bin (docs/sound-bank.md)
//   qxcontent enginesounds <description.json> <out.bin>  the engine sound sets EngineSoundSets.bin
//   qxcontent song <song.json> <out.wav>          one song of the bank as a WAV file (docs/synth.md)
//   qxcontent onlineconf <description.json> <out oconf.bar>  the player client's online constants
//                                                  (docs/race-sounds.md)
//   qxcontent menu <description.json> <outdir> [--texts <table> --fonts <dir>]
//                                                  a menu movie's swfmake descriptions, one per stage
//                                                  variant, captions sized for the longest of their
//                                                  texts (docs/menu-movies.md)
#include "ArchiveSeeds.h"
#include "BatchArchiveWriter.h"
#include "BitmapFontWriter.h"
#include "CareerTableWriter.h"
#include "CarPackWriter.h"
#include "EngineSoundSetsWriter.h"
#include "FileIndexWriter.h"
#include "PakBuilder.h"
#include "SampleWorld.h"
#include "SoundBankWriter.h"
#include "TextPackWriter.h"
#include "TextureGenerator.h"
#include "ZdnWriter.h"
#include "ZipBuilder.h"
#include "cars/CarModelSet.h"
#include "scene/EffectCompiler.h"
#include "swf/MenuCaptions.h"
#include "swf/MenuMovieExpander.h"
#include "scene/GltfImporter.h"
#include "scene/SceneCompiler.h"
#include "scene/SceneFileDump.h"
#include "OnlineConstantsWriter.h"
#include "scene/SceneFileWriter.h"
#include "scene/SceneSeeds.h"
#include "track/TrackGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: qxcontent index [--key N] <srcdir> <outdir>\n"
                 "       qxcontent zip [--store] <srcdir> <out.zip>\n"
                 "       qxcontent pak <srcdir> <out.pak>\n"
                 "       qxcontent seeds <zip|pak|file_index|bdae|zdn|gltf> <corpusdir>\n"
                 "       qxcontent effects <source.json> <out.bdae>\n"
                 "       qxcontent scene <source.json|model.gltf> <out.bdae>\n"
                 "       qxcontent dump <file.bdae>\n"
                 "       qxcontent heightmap <source.json> <out.png>\n"
                 "       qxcontent xmlscene <source.json> <datadir> <out.xml>\n"
                 "       qxcontent batches <source.json> <out.batch>\n"
                 "       qxcontent zdn <description.json> <out.zdn>\n"
                 "       qxcontent career <description.json> <outdir> [--tracks DIR]\n"
                 "       qxcontent track <description.json> <outdir>\n"
                 "       qxcontent cars <description.json> <dir> [<texdir>]\n"
                 "       qxcontent texture <description.json> <out.tga|png>\n"
                 "       qxcontent bitmapfont <description.json> <out.bmp>\n"
                 "       qxcontent textpacks <table.tsv|dir> <outdir>\n"
                 "       qxcontent soundbank <bank.json> <out.bin>\n"
                 "       qxcontent enginesounds <description.json> <out.bin>\n"
                 "       qxcontent song <song.json> <out.wav>\n"
                 "       qxcontent onlineconf <description.json> <out oconf.bar>\n"
                 "       qxcontent menu <description.json> <outdir> [--texts <table> --fonts <dir>]\n");
    return 2;
}

int failed(const std::string& error) {
    std::fprintf(stderr, "qxcontent: %s\n", error.c_str());
    return 1;
}

int runIndex(std::vector<std::string> args) {
    int key = zorvik::io::kDefaultFileIndexFormat.key;
    if (args.size() >= 2 && args[0] == "--key") {
        char* end = nullptr;
        const long k = std::strtol(args[1].c_str(), &end, 0);
        if (!end || *end || k <= 0 || k >= 256) return failed("--key takes a number from 1 to 255");
        key = static_cast<int>(k);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) return usage();
    std::string error;
    std::vector<qxtools::IndexEntry> written;
    if (!qxtools::writeIndexedFolder(args[0], args[1], key, zorvik::io::kDefaultFileIndexFormat, &written, &error))
        return failed(error);
    std::printf("qxcontent: indexed %zu files into %s\n", written.size(), args[1].c_str());
    return 0;
}

int runZip(std::vector<std::string> args) {
    bool deflate = true;
    if (!args.empty() && args[0] == "--store") {
        deflate = false;
        args.erase(args.begin());
    }
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeZipFromFolder(args[0], args[1], deflate, &error)) return failed(error);
    return 0;
}

int runPak(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writePakFromFolder(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runSeeds(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::error_code ec;
    std::filesystem::create_directories(args[1], ec);
    std::string error;
    if (args[0] == "bdae") {
        if (!qxtools::scene::writeSceneFileSeeds(args[1], &error)) return failed(error);
        return 0;
    }
    if (args[0] == "zdn") {
        if (!qxtools::zdn::writeZdnSeeds(args[1], &error)) return failed(error);
        return 0;
    }
    if (args[0] == "soundbank") {
        if (!qxtools::soundbank::writeSoundBankSeeds(args[1], &error)) return failed(error);
        return 0;
    }
    if (args[0] == "gltf") {
        if (!qxtools::scene::writeGltfSeeds(args[1], &error)) return failed(error);
        return 0;
    }
    if (args[0] == "enginesounds") {
        if (!qxtools::enginesounds::writeEngineSoundSetsSeeds(args[1], &error)) return failed(error);
        return 0;
    }
    if (!qxtools::writeArchiveSeeds(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runEffects(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    if (!qxtools::scene::compileEffectFile(args[0], writer, &error) || !writer.writeFile(args[1], &error))
        return failed(error);
    return 0;
}

int runScene(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    qxtools::scene::SceneFileWriter writer;
    std::string error;
    const bool gltf = std::filesystem::path(args[0]).extension() == ".gltf";
    const bool ok = gltf ? qxtools::scene::importGltfFile(args[0], writer, &error)
                         : qxtools::scene::compileSceneFile(args[0], writer, &error);
    if (!ok || !writer.writeFile(args[1], &error)) return failed(error);
    return 0;
}

int runDump(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    std::ifstream in(args[0], std::ios::binary);
    if (!in) return failed("cannot read " + args[0]);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text, error;
    if (!qxtools::scene::dumpSceneFile(bytes.str(), text, &error)) return failed(args[0] + ": " + error);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

int runHeightmap(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeHeightmapPng(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runXmlScene(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    std::string error;
    if (!qxtools::writeXmlScene(args[0], args[1], args[2], &error)) return failed(error);
    return 0;
}

int runBatches(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeBatchArchive(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runZdn(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::zdn::writeZdnFromDescription(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runSong(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::soundbank::writeSongWav(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runSoundBank(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::soundbank::writeSoundBankFromDescription(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runEngineSounds(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::enginesounds::writeEngineSoundSetsFromDescription(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runOnlineConstants(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::online::writeOnlineConstants(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runTrack(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    qxtools::track::TrackStats stats;
    if (!qxtools::track::makeTrackFromFile(args[0], args[1], &error, &stats)) return failed(error);
    std::printf("qxcontent: track %s: %u centre points, %u floor and %u wall triangles, %u scene triangles\n",
                args[0].c_str(), stats.CentrePoints, stats.FloorTriangles, stats.WallTriangles, stats.SceneTriangles);
    return 0;
}

int runCars(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3) return usage();
    std::string error;
    if (!qxtools::writeCarFiles(args[0], args[1], &error)) return failed(error);
    // The car models beside the pack files, their images into the texture folder (the pack
    // files' folder when none is given).
    if (!qxtools::cars::writeCatalogueModels(args[0], args[1], args.size() == 3 ? args[2] : args[1], &error))
        return failed(error);
    return 0;
}

int runTexture(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeTextureFile(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runBitmapFont(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeBitmapFont(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runTextPacks(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    std::string error;
    if (!qxtools::writeTextPacks(args[0], args[1], &error)) return failed(error);
    return 0;
}

int runCareer(const std::vector<std::string>& args) {
    std::string tracks;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--tracks" && i + 1 < args.size()) {
            tracks = args[++i];
            continue;
        }
        rest.push_back(args[i]);
    }
    if (rest.size() != 2) return usage();
    std::string error;
    if (!qxtools::career::writeCareerTables(rest[0], rest[1], tracks, &error)) return failed(error);
    return 0;
}

int runMenu(const std::vector<std::string>& args) {
    // <description.json> <outdir> [--texts <table> --fonts <dir>]
    if (args.size() != 2 && args.size() != 6) return usage();
    std::string error;
    qxtools::swf::CaptionTexts texts;
    qxtools::swf::FontCaptionMeasure fonts;
    qxtools::swf::MenuCaptionSource captions;
    if (args.size() == 6) {
        if (args[2] != "--texts" || args[4] != "--fonts") return usage();
        if (!texts.load(args[3], &error) || !fonts.open(args[5], &error)) return failed(error);
        captions.texts = &texts;
        captions.measure = &fonts;
    }
    if (!qxtools::swf::writeMenuDescriptions(args[0], args[1], nullptr, &error, &captions)) return failed(error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "index") return runIndex(args);
    if (command == "zip") return runZip(args);
    if (command == "pak") return runPak(args);
    if (command == "seeds") return runSeeds(args);
    if (command == "effects") return runEffects(args);
    if (command == "scene") return runScene(args);
    if (command == "dump") return runDump(args);
    if (command == "heightmap") return runHeightmap(args);
    if (command == "xmlscene") return runXmlScene(args);
    if (command == "batches") return runBatches(args);
    if (command == "zdn") return runZdn(args);
    if (command == "track") return runTrack(args);
    if (command == "onlineconf") return runOnlineConstants(args);
    if (command == "cars") return runCars(args);
    if (command == "texture") return runTexture(args);
    if (command == "bitmapfont") return runBitmapFont(args);
    if (command == "textpacks") return runTextPacks(args);
    if (command == "career") return runCareer(args);
    if (command == "soundbank") return runSoundBank(args);
    if (command == "song") return runSong(args);
    if (command == "enginesounds") return runEngineSounds(args);
    if (command == "menu") return runMenu(args);
    return usage();
}
