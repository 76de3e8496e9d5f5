// Pack files written by the content tool's writer, read back by the catalogues.
#include "game/race/PackFileFixture.h"

#include "CarPackWriter.h"
#include "race/CarFileNames.h"
#include "race/CarManager.h"

#include "IReadFile.h"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Everything below stays inside this file when unity builds join test files.
namespace car_data_manager_test {

namespace {

using namespace carfiles;
using qxtools::buildCarFile;
using qxtools::buildFloatPart;
using qxtools::buildPackFile;
using qxtools::buildParamPart;
using qxtools::buildTextPart;
using qxtools::CarFileContents;
using qxtools::PackTexts;

// Parameter n = 1000 + 7n - 300 (negative ones included), state 3 at parameter 14.
CarFileContents fullCar() {
    CarFileContents car;
    // n = 0, 1, 2 and 3 give 700, 407, 114 and 721. No two results are equal, because 300 and 600
    // are not multiples of 7, so a parameter read from the wrong index shows up as a mismatch.
    for (int n = 0; n < kParamCount; ++n) car.params[n] = 700 + 7 * n - 300 * (n % 3);
    car.params[kParamInitialState] = 3;
    car.drive.assign(kDriveValueCount, 0.f);
    car.drive[kDriveMass] = 1450.f;
    car.drive[kDrivePitchStiffness] = 0.55f;
    car.torque = {300.f, 350.5f};
    // Pair 0 lacks its second text and pair 2 its first, so the reader has to step over zero
    // lengths between filled texts.
    car.texts = {{"zero-a", ""}, {"Arvane", "Vento"}, {"", "solo"}};
    // The list above holds three pairs; without the resize, index 9 below would be out of range.
    // The pairs in between stay empty.
    car.texts.resize(kTextPairCount);
    car.texts[9] = {"last", "one"};
    return car;
}

// The five parts of a car file with the text part replaced.
std::string carWithTextPart(const std::string& textPart) {
    int32_t params[kParamCount] = {};
    params[kParamId] = 4;
    // The position in this list is the part number: parameters are 0, the two float parts 1 and 2,
    // an empty part 3, the texts 4. With parameter kParamId as the one non-zero value, the cases
    // built on this expect {4} and state 0.
    return buildPackFile({buildParamPart(params, nullptr), buildFloatPart({1.f}), buildFloatPart({2.f}), "", textPart});
}

// Lowest byte first, whatever the host's byte order: le32(10) is the bytes 10, 0, 0, 0.
std::string le32(uint32_t v) {
    std::string s(4, '\0');
    for (int b = 0; b < 4; ++b) s[b] = static_cast<char>(v >> (8 * b));
    return s;
}

// One text expected back: which is 0 for the first of its pair and 1 for the second.
struct Text {
    int pair, which;
    const char* text;
};

// Bytes for one car file and what the catalogue must answer after loading it. Empty bytes mean
// that the file is not there at all.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<int32_t> params; // the first parameters; every later one is 0
    int32_t state;
    std::vector<Text> texts;     // every other text is ""
};

// The hand-built text parts below follow one layout: a 4-byte count of pairs, then for each text a
// 4-byte length, its characters and one terminator byte. The texts run pair by pair, first before
// second, and a zero length has neither characters nor terminator.
std::vector<ReadCase> readCases() {
    std::vector<ReadCase> cases;
    const CarFileContents car = fullCar();
    std::vector<int32_t> all(car.params, car.params + kParamCount);
    cases.push_back({"whole file", buildCarFile(car), all, 3,
                     {{0, 0, "zero-a"}, {1, 0, "Arvane"}, {1, 1, "Vento"}, {2, 1, "solo"}, {9, 0, "last"}, {9, 1, "one"}}});

    cases.push_back({"no file", "", {}, 0, {}});

    // The parameter part holds the skipped byte and ten parameters.
    {
        // Ten parameters of 4 bytes make the 40. The initial state is parameter 14, beyond the
        // cut, so the case expects state 0 although fullCar sets 3. The texts are still expected
        // in full, since they sit in a part of their own.
        std::string params = buildParamPart(car.params, nullptr).substr(0, 1 + 40);
        cases.push_back({"short parameter part",
                         buildPackFile({params, buildFloatPart({1.f}), buildFloatPart({}), "", buildTextPart(car.texts)}),
                         std::vector<int32_t>(car.params, car.params + 10), 0,
                         {{0, 0, "zero-a"}, {1, 0, "Arvane"}, {1, 1, "Vento"}, {2, 1, "solo"}, {9, 0, "last"}, {9, 1, "one"}}});
    }
    // Two parts in the file: the texts (part 4) are past its own table.
    cases.push_back({"fewer parts than the catalogue",
                     buildPackFile({buildParamPart(car.params, nullptr), buildFloatPart({1.f})}), all, 3, {}});

    // Pair 1's second text says 40 characters; 5 follow, so it and every later text stay absent.
    {
        // Read in order: "abc" is pair 0's first text, the zero length its second, "mk" is pair
        // 1's first, and the length 40 belongs to pair 1's second.
        const std::string part = le32(10) + le32(3) + "abc" + std::string(1, '\0') + le32(0) + le32(2) + "mk" +
                                  std::string(1, '\0') + le32(40) + "short";
        cases.push_back({"text past its part", carWithTextPart(part), {4}, 0, {{0, 0, "abc"}, {1, 0, "mk"}}});
    }
    // A length near 4 GiB is refused without an allocation.
    cases.push_back({"huge text length", carWithTextPart(le32(10) + le32(0xFFFFFFFFu) + "tail"), {4}, 0, {}});
    // The text's terminator is stored as 'X': the text still ends at its length.
    cases.push_back({"stored terminator not trusted",
                     carWithTextPart(le32(10) + le32(4) + "ABCDX" + le32(1) + "z" + std::string(1, '\0')), {4}, 0,
                     {{0, 0, "ABCD"}, {0, 1, "z"}}});
    // A text without its terminator byte in the part is refused.
    cases.push_back({"terminator past the part", carWithTextPart(le32(10) + le32(0) + le32(3) + "xyz"), {4}, 0, {}});
    // The count, then a length cut in half.
    cases.push_back({"count past the part", carWithTextPart(le32(10).substr(0, 2)), {4}, 0, {}});
    // Pair 0's first text is empty; of the next length only two of its four bytes are there.
    cases.push_back({"length cut short", carWithTextPart(le32(10) + le32(0) + std::string(2, '\x05')), {4}, 0, {}});
    // A zero-length text reads no further bytes: the next length follows at once.
    cases.push_back({"zero length text", carWithTextPart(le32(10) + le32(0) + le32(2) + "ok" + std::string(1, '\0')),
                     {4}, 0, {{0, 1, "ok"}}});
    return cases;
}

// Each case gets its own fixture and manager, so nothing read for one case can answer for another.
// The file goes to record 6, and records 5 and 7 show that its data stays there.
TEST(CarDataManager, ReadsBackToolWrittenFiles) {
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.name);
        PackFileFixture fixture;
        // An entry with no bytes would be an empty file, which is a different case from a missing
        // one.
        if (!c.bytes.empty()) fixture.files[kCarFileNames[6]] = c.bytes;
        CarManager cars;
        // The opener has to be in place before LoadCars, which reads the files through it.
        cars.SetFileOpener(fixture.Opener());
        cars.LoadCars();
        // A record exists for every catalogue name even though at most one file is present here.
        ASSERT_EQ(cars.GetCarCount(), kCarFileCount);
        // The name is spelled out instead of taken from kCarFileNames, so a change in the table's
        // order fails here.
        EXPECT_STREQ(cars.GetRecord(6)->name.c_str(), "Audi_S5_2010.car");
        for (int n = 0; n < kParamCount; ++n) {
            // Past the listed values the answer must be 0: with ten listed, parameter 9 is
            // compared with the file's value and parameter 10 with 0.
            const int32_t want = n < static_cast<int>(c.params.size()) ? c.params[static_cast<size_t>(n)] : 0;
            ASSERT_EQ(cars.GetCarParam(6, n), want) << "parameter " << n;
        }
        EXPECT_EQ(cars.GetCarState(6), c.state);
        for (int k = 0; k < kTextPairCount; ++k)
            for (int j = 0; j < 2; ++j) {
                const char* want = "";
                for (const Text& t : c.texts)
                    if (t.pair == k && t.which == j) want = t.text;
                // EXPECT_STREQ tells a null pointer from "", so an absent text has to come back as
                // an empty string.
                EXPECT_STREQ(cars.GetCarText(6, k, j), want) << "pair " << k << " text " << j;
            }
        // The other records had no file.
        EXPECT_EQ(cars.GetCarParam(5, kParamId), 0);
        EXPECT_STREQ(cars.GetCarText(5, 1, 0), "");
        EXPECT_EQ(cars.GetCarState(7), 0);
    }
}

// The same reader with another part layout: a traffic file starts with its drive part, and
// whatever the layout lacks must read as 0, "" or null.
TEST(CarDataManager, TrafficRecordsHaveNoParametersOrTexts) {
    PackFileFixture fixture;
    std::vector<float> drive(kDriveValueCount, 0.f);
    drive[kDriveTrafficSteerLimit] = 6.f;
    drive[kDriveTrafficBaseSpeed] = 72.5f;
    for (const char* name : kTrafficFileNames) fixture.files[name] = qxtools::buildTrafficFile(drive, {100.f, 110.f});
    LayoutCarDataManager traffic(kTrafficPartLayout);
    traffic.SetFileOpener(fixture.Opener());
    traffic.Load(".traffic");
    ASSERT_EQ(traffic.GetCarCount(), kTrafficFileCount);
    for (int v = 0; v < kTrafficFileCount; ++v) {
        EXPECT_STREQ(traffic.GetRecord(v)->name.c_str(), kTrafficFileNames[v]);
        EXPECT_EQ(traffic.GetCarState(v), 0);
        for (int n = 0; n < kParamCount; ++n) ASSERT_EQ(traffic.GetCarParam(v, n), 0);
        for (int k = 0; k < kTextPairCount; ++k) EXPECT_STREQ(traffic.GetCarText(v, k, 1), "");
        // The drive part is part 0 of a traffic file.
        uint32_t size = 0;
        // The false makes the pointer take over the reference that OpenPart returns instead of
        // adding one, so the file is released once, at the end of the scope.
        boost::intrusive_ptr<zorvik::io::IReadFile> file(traffic.OpenPart(v, traffic.GetDrivePart(), &size), false);
        ASSERT_TRUE(file);
        std::vector<float> values;
        // The size goes along because the file itself runs on past the drive part into the next
        // one.
        ASSERT_TRUE(ReadFloatPart(file.get(), size, values));
        ASSERT_EQ(values.size(), static_cast<size_t>(kDriveValueCount));
        EXPECT_EQ(values[kDriveTrafficSteerLimit], 6.f);
        EXPECT_EQ(values[kDriveTrafficBaseSpeed], 72.5f);
        // No parameter, paint or text part exists in the traffic catalogue.
        EXPECT_EQ(traffic.OpenPart(v, traffic.GetParamPart()), nullptr);
        EXPECT_EQ(traffic.OpenPart(v, traffic.GetTextPart()), nullptr);
    }
}

// The first bytes of the part an OpenPart call positions at, and the part's size.
struct PartCase {
    const char* name;
    std::string bytes;
    int part;
    bool opens;
    std::string start; // expected first bytes
    // Also checked when the part is refused, where it must be 0.
    uint32_t size;
};

TEST(CarDataManager, OpensPartsOnlyInsideTheFileAndItsTable) {
    // Different letters and lengths, so a wrong start or a wrong size can be told from the result.
    const std::string a = "AAAA", b = "BBBBBB", c = "CC";
    const std::string three = buildPackFile({a, b, c});
    std::string outside = three;
    // Part i has its 4-byte offset at byte 2 + 6 * i of the file, so this overwrites bytes 8 to
    // 11, part 1's offset, with a position far past the end.
    outside.replace(2 + 6 * 1, 4, le32(0x7FFFFF00u));
    std::string atEnd = three;
    // Offsets count from the start of the first part's data: 4 + 6 + 2 = 12 is exactly the end,
    // which still opens, with size 0.
    atEnd.replace(2 + 6 * 2, 4, le32(static_cast<uint32_t>(a.size() + b.size() + c.size())));
    std::string backwards = three;
    // Part 2 now claims to start at 1, before part 1 at 4. Part 1 cannot end there, so it runs to
    // the end of the file: 6 + 2 = 8 bytes.
    backwards.replace(2 + 6 * 2, 4, le32(1));
    // In the row cut to 9 bytes, part 1's offset begins at byte 8 and has one byte left. In the
    // six-part row the file does have a part 5, but the car catalogue stops at part 4.
    const PartCase cases[] = {
        {"first part", three, 0, true, a, 4},
        {"middle part runs to the next", three, 1, true, b, 6},
        {"last part runs to the end", three, 2, true, c, 2},
        {"negative index", three, -1, false, "", 0},
        {"past the file's table", three, 3, false, "", 0},
        {"past the catalogue's parts", buildPackFile({a, b, c, "", "", "F"}), 5, false, "", 0},
        {"offset outside the file", outside, 1, false, "", 0},
        {"empty part at the very end", atEnd, 2, true, "", 0},
        {"successor starting earlier: to the end", backwards, 1, true, b, static_cast<uint32_t>(b.size() + c.size())},
        {"table cut short", three.substr(0, 9), 1, false, "", 0},
        {"only a count", three.substr(0, 1), 0, false, "", 0},
    };
    for (const PartCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        PackFileFixture fixture;
        fixture.files[kCarFileNames[0]] = pc.bytes;
        CarManager cars;
        cars.SetFileOpener(fixture.Opener());
        cars.LoadCars();
        // A value no case expects, so a refused call has to write the 0 itself.
        uint32_t size = 12345;
        boost::intrusive_ptr<zorvik::io::IReadFile> file(cars.OpenPart(0, pc.part, &size), false);
        ASSERT_EQ(static_cast<bool>(file), pc.opens);
        EXPECT_EQ(size, pc.size);
        if (!file) continue;
        std::string got(pc.start.size(), '\0');
        // The file must already stand at the part's first byte, as there is no seek here. An empty
        // part has nothing to read.
        if (!got.empty()) ASSERT_EQ(file->read(got.data(), static_cast<zorvik::u32>(got.size())), static_cast<int>(got.size()));
        EXPECT_EQ(got, pc.start);
    }
}

TEST(CarDataManager, FloatPartsStopAtTheirPart) {
    // Counts of 200 and 255 over parts of 2 and 1 values.
    std::string drive = buildFloatPart({1.5f, -2.f});
    std::string torque = buildFloatPart({400.f});
    // The first byte of a float part is its count. The drive part holds 2 values, 8 bytes, while a
    // count of 200 asks for 800, which would run into the torque part. Both counts are above 127,
    // so they would turn negative if read as signed bytes.
    drive[0] = static_cast<char>(200);
    torque[0] = static_cast<char>(255);
    PackFileFixture fixture;
    fixture.files[kTrafficFileNames[3]] = buildPackFile({drive, torque, ""});
    LayoutCarDataManager traffic(kTrafficPartLayout);
    traffic.SetFileOpener(fixture.Opener());
    traffic.Load(".traffic");

    const struct {
        int part;
        std::vector<float> values;
    } cases[] = {{0, {1.5f, -2.f}}, {1, {400.f}}};
    for (const auto& c : cases) {
        uint32_t size = 0;
        boost::intrusive_ptr<zorvik::io::IReadFile> file(traffic.OpenPart(3, c.part, &size), false);
        ASSERT_TRUE(file);
        // The old 9 must be gone afterwards: reading replaces the contents and does not append.
        std::vector<float> values = {9.f};
        EXPECT_TRUE(ReadFloatPart(file.get(), size, values));
        EXPECT_EQ(values, c.values) << "part " << c.part;
    }
    // The empty model part has not even a count.
    uint32_t size = 0;
    // A part of size 0 still opens; it is the reading that fails, for want of a count byte.
    boost::intrusive_ptr<zorvik::io::IReadFile> model(traffic.OpenPart(3, traffic.GetModelPart(), &size), false);
    ASSERT_TRUE(model);
    std::vector<float> values;
    EXPECT_FALSE(ReadFloatPart(model.get(), size, values));
    EXPECT_TRUE(values.empty());
}

TEST(CarDataManager, IndicesOutsideTheCatalogueAnswerNothing) {
    PackFileFixture fixture;
    fixture.files[kCarFileNames[0]] = buildCarFile(fullCar());
    CarManager cars;
    cars.SetFileOpener(fixture.Opener());
    cars.LoadCars();
    // fullCar gives 721 here; the refused writes below must leave it alone.
    const int32_t before = cars.GetCarParam(0, 3);
    const struct {
        int car, param;
    } params[] = {{-1, 0}, {kCarFileCount, 0}, {0, -1}, {0, kParamCount}, {1 << 30, 1 << 30}};
    for (const auto& p : params) {
        EXPECT_EQ(cars.GetCarParam(p.car, p.param), 0);
        cars.SetCarParam(p.car, p.param, 77);
    }
    EXPECT_EQ(cars.GetCarParam(0, 3), before);
    const struct {
        int car, pair, which;
    } texts[] = {{-1, 1, 0}, {kCarFileCount, 1, 0}, {0, -1, 0}, {0, kTextPairCount, 0}, {0, 1, 2}, {0, 1, -1}};
    for (const auto& t : texts) EXPECT_STREQ(cars.GetCarText(t.car, t.pair, t.which), "");
    EXPECT_EQ(cars.GetCarState(-1), 0);
    cars.SetCarState(kCarFileCount, 2);
    EXPECT_EQ(cars.GetRecord(kCarFileCount), nullptr);
    EXPECT_EQ(cars.OpenPart(-1, 0), nullptr);
    EXPECT_EQ(cars.OpenPart(kCarFileCount, 0), nullptr);
    // Nothing loaded: an empty catalogue.
    CarManager empty;
    // Unlike a missing file, which leaves a record of zeros, a catalogue never loaded has no
    // records, so even index 0 is out of range.
    EXPECT_EQ(empty.GetCarCount(), 0);
    EXPECT_EQ(empty.GetCarParam(0, 0), 0);
    EXPECT_EQ(empty.OpenPart(0, 0), nullptr);
}

} // namespace

}  // namespace car_data_manager_test
