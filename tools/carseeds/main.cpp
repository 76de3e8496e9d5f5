// Writes the seed corpus of the pack-file fuzz target: whole car and traffic files, and damaged
// ones (cut short, part tables that lie, texts and counts running past their part).
// Usage: carseeds <dir>
#include "CarPackWriter.h"
#include "ContentFolder.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace qxtools;
using namespace carfiles;

namespace {

CarFileContents sampleCar() {
    CarFileContents car;
    for (int n = 0; n < kParamCount; ++n) car.params[n] = n * 3 - 7;
    car.params[kParamInitialState] = 2;
    car.rumble = EngineSoundLayerParams{302, 1500, 2500, 6500, 0.2f, 0.3f};
    car.drive.assign(kDriveValueCount, 0.5f);
    car.torque = {300.f, 320.f, 340.f, 360.f};
    car.texts = {{"", ""}, {"Arvane", "Vento"}, {"x", ""}};
    return car;
}

void putU32(std::string& bytes, size_t at, uint32_t v) {
    for (int b = 0; b < 4 && at + b < bytes.size(); ++b) bytes[at + b] = static_cast<char>(v >> (8 * b));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: carseeds <dir>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    std::filesystem::create_directories(dir);
    std::string error;
    bool ok = true;
    auto put = [&](const char* name, const std::string& bytes) {
        ok &= writeWholeFile((dir / name).string(), bytes, &error);
    };

    const CarFileContents car = sampleCar();
    const std::string whole = buildCarFile(car);
    put("car.car", whole);
    put("traffic.traffic", buildTrafficFile(car.drive, car.torque));
    put("short.car", whole.substr(0, whole.size() / 2));
    put("head_only.car", whole.substr(0, 3));
    // Fewer parts than the catalogue asks, and a count far larger than the table.
    {
        std::string two = whole;
        two[0] = 2;
        put("two_parts.car", two);
        std::string many = whole;
        many[0] = static_cast<char>(0xFF);
        many[1] = static_cast<char>(0xFF);
        put("many_parts.car", many);
    }
    // A part offset outside the file, and parts out of order.
    {
        std::string outside = whole;
        putU32(outside, 2 + 6 * 4, 0x7FFFFFF0u);
        put("offset_outside.car", outside);
        std::string swapped = whole;
        putU32(swapped, 2 + 6 * 1, 3);
        put("parts_out_of_order.car", swapped);
    }
    // A text whose length runs past its part, and a huge length.
    {
        PackTexts texts = {{"", ""}, {"Maker", "Model"}};
        CarFileContents c = car;
        c.texts = texts;
        std::string bytes = buildCarFile(c);
        // The text part is last: its pair-1 text-0 length sits after the count and pair 0.
        const size_t textStart = bytes.size() - buildTextPart(texts).size();
        std::string longText = bytes;
        putU32(longText, textStart + 12, 400);
        put("text_past_part.car", longText);
        std::string huge = bytes;
        putU32(huge, textStart + 12, 0xFFFFFFFFu);
        put("text_huge.car", huge);
    }
    // Drive and torque counts past their parts.
    {
        std::vector<std::string> parts = {buildFloatPart({1.f, 2.f}), buildFloatPart({3.f})};
        parts[0][0] = static_cast<char>(200);
        parts[1][0] = static_cast<char>(255);
        parts.push_back(std::string());
        put("counts_past_part.traffic", buildPackFile(parts));
    }
    if (!ok) {
        std::fprintf(stderr, "carseeds: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
