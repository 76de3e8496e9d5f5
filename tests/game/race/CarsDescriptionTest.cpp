// The content tool's car description: the sample description expands to the whole catalogue, and
// a broken description is refused with a message naming what is wrong.
#include "CarPackWriter.h"
#include "race/CarFileNames.h"

#include "support/TestSupport.h"

#include <json/json.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

// Everything below stays inside this file when unity builds join test files.
namespace cars_description_test {

namespace {

using namespace carfiles;

// Reads the sample car description from the source tree, expands it through the content tool and
// checks the resulting catalogue, then does the same with copies that carry one deliberate error.
// The tool works from a file on disk, so a description held in memory is written to a temporary
// file before it is expanded. The broken cases start from the valid sample, which ties a refusal
// to the single change made. A missing or malformed sample fails the running test with the
// parser's message.
Json::Value sampleDescription() {
    std::ifstream in(qxtest::sourceDir() + "/content/cars/Cars.json");
    Json::Value d;
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &d, &errors)) << errors;
    return d;
}

bool expand(const Json::Value& d, qxtools::CarCatalogue& out, std::string& error) {
    qxtest::TempDir dir;
    const std::string path = (dir.path() / "cars.json").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the same path. A named stream would still be open then and could leave the
    // tool a half-written file. The directory object has to live until the expansion returns.
    std::ofstream(path) << Json::writeString(Json::StreamWriterBuilder(), d);
    return qxtools::expandCarsDescription(path, out, &error);
}

TEST(CarsDescription, SampleExpandsToEveryCarAndVehicle) {
    qxtools::CarCatalogue catalogue;
    std::string error;
    ASSERT_TRUE(expand(sampleDescription(), catalogue, error)) << error;
    ASSERT_EQ(catalogue.cars.size(), static_cast<size_t>(kCarFileCount));
    ASSERT_EQ(catalogue.traffic.size(), static_cast<size_t>(kTrafficFileCount));
    // Classes 1 to 10 spread by index, each with cars.
    int perClass[11] = {};
    for (int i = 0; i < kCarFileCount; ++i) {
        const qxtools::CarFileContents& car = catalogue.cars[static_cast<size_t>(i)];
        // Integer division spreads 45 cars over ten classes: cars 0 to 4 give 0 and land in class
        // 1, car 5 gives 50 / 45 = 1 and starts class 2, car 44 gives 440 / 45 = 9 and lands in
        // class 10. A class so gets four or five cars, hence the minimum of four checked below.
        EXPECT_EQ(car.params[kParamClass], 1 + i * 10 / kCarFileCount);
        ++perClass[car.params[kParamClass]];
        EXPECT_EQ(car.drive.size(), static_cast<size_t>(kDriveValueCount));
        EXPECT_LE(car.torque.size(), 255u);
    }
    for (int c = 1; c <= 10; ++c) EXPECT_GE(perClass[c], 4) << c;
    // Every car's ten paint presets carry the palette's colours (the paint page shows them all);
    // the opponents draw from the first 3 + i mod 8.
    const Json::Value palette = sampleDescription()["palette"];
    ASSERT_GE(palette.size(), 2u);
    for (int i = 0; i < kCarFileCount; ++i) {
        const qxtools::CarFileContents& car = catalogue.cars[static_cast<size_t>(i)];
        EXPECT_EQ(car.params[kParamPaintPresetCount], 3 + i % 8) << "car " << i;
        for (int p = 0; p < kMaxPaintPresets; ++p)
            for (int layer = 0; layer < 3; ++layer) {
                // The index wraps round the palette: car 2, preset 1, layer 2 gives 6 + 1 + 10 =
                // 17, which is entry 5 in a palette of 12 colours. The entries are hexadecimal
                // text.
                const std::string hex = palette[(3 * i + p + 5 * layer) % palette.size()].asString();
                EXPECT_EQ(car.params[kParamPaintPresets + 3 * p + layer], int32_t(std::stoul(hex, nullptr, 16)))
                    << "car " << i << " preset " << p << " layer " << layer;
            }
    }
    // The two-wheelers ride the bike preset, with driver poses.
    for (int i : {15, 18, 19, 27}) {
        EXPECT_EQ(catalogue.cars[static_cast<size_t>(i)].params[kParamTwoWheeler], 1) << i;
        EXPECT_EQ(catalogue.cars[static_cast<size_t>(i)].params[kParamDriverPoses], 1) << i;
        EXPECT_GT(catalogue.cars[static_cast<size_t>(i)].drive[kDriveLeanMax], 0.f) << i;
    }
    for (const qxtools::CarFileContents& t : catalogue.traffic) {
        EXPECT_GT(t.drive[kDriveTrafficSteerLimit], 0.f);
        EXPECT_GT(t.drive[kDriveTrafficBaseSpeed], 0.f);
    }
}

TEST(CarsDescription, BrokenDescriptionsAreRefusedWithTheirReason) {
    const struct {
        // A fragment that must occur somewhere in the error message; the text around it is free to
        // change.
        const char* reason;
        std::function<void(Json::Value&)> damage;
    } cases[] = {
        {"unknown drive value \"wings\"", [](Json::Value& d) { d["presets"]["grip"]["drive"]["wings"] = 2; }},
        {"\"gearRatios\" must be 8 numbers", [](Json::Value& d) { d["presets"]["grip"]["drive"]["gearRatios"].resize(3); }},
        {"\"presetOrder\" names an unknown preset", [](Json::Value& d) { d["presetOrder"][0] = "hover"; }},
        {"override car indices are 0 to 44", [](Json::Value& d) { d["overrides"][0]["cars"][0] = 45; }},
        {"\"traffic\" needs nine \"vehicles\"", [](Json::Value& d) { d["traffic"]["vehicles"].resize(8); }},
        {"\"makers\" must list words", [](Json::Value& d) { d["makers"] = Json::arrayValue; }},
        {"\"base\" must be a whole number", [](Json::Value& d) { d["price"]["base"] = "cheap"; }},
        {"a rumble record needs", [](Json::Value& d) { d["rumble"]["8"].removeMember("sound"); }},
        {"the torque table would need more than 255 values",
         [](Json::Value& d) { d["presets"]["grip"]["drive"]["maxRpm"] = 30000; }},
        {"flag \"99\" must name a parameter", [](Json::Value& d) { d["overrides"][1]["flags"]["99"] = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Damage edits its argument in place, so a row gets a freshly read sample and no error
        // carries over into the next row.
        Json::Value d = sampleDescription();
        c.damage(d);
        qxtools::CarCatalogue catalogue;
        std::string error;
        EXPECT_FALSE(expand(d, catalogue, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace

}  // namespace cars_description_test
