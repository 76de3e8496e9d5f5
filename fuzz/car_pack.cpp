// Fuzz target: the pack-file reader. Every record of the car and the traffic catalogue opens the
// input: Load reads its parameters, rumble record and texts, then every part is opened and the
// drive and torque parts are read.
#include "race/CarManager.h"

#include "IReadFile.h"

#include <boost/intrusive_ptr.hpp>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

unsigned exercise(CarDataManager& catalogue, const char* type, const std::uint8_t* data, std::size_t size) {
    catalogue.SetFileOpener([data, size](const char* name) {
        return zorvik::io::createMemoryReadFile(data, static_cast<zorvik::s32>(size), name, false);
    });
    catalogue.Load(type);
    unsigned sum = 0;
    for (int i = 0; i < catalogue.GetCarCount(); ++i) {
        for (int k = 0; k < carfiles::kTextPairCount; ++k)
            sum += static_cast<unsigned>(std::strlen(catalogue.GetCarText(i, k, 0)) +
                                         std::strlen(catalogue.GetCarText(i, k, 1)));
        sum += static_cast<unsigned>(catalogue.GetCarParam(i, i % carfiles::kParamCount));
        for (int k = -1; k <= catalogue.GetPartCount(); ++k) {
            uint32_t partSize = 0;
            boost::intrusive_ptr<zorvik::io::IReadFile> file(catalogue.OpenPart(i, k, &partSize), false);
            if (!file) continue;
            std::vector<float> values;
            if (k == catalogue.GetDrivePart() || k == catalogue.GetTorquePart())
                ReadFloatPart(file.get(), partSize, values);
            sum += static_cast<unsigned>(values.size()) + partSize;
        }
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) return 0;
    CarManager cars;
    LayoutCarDataManager traffic(carfiles::kTrafficPartLayout);
    volatile unsigned sink = exercise(cars, ".car", data, size) + exercise(traffic, ".traffic", data, size);
    (void)sink;
    for (int32_t type = -1; type <= 21; ++type) {
        EngineSoundLayerParams params;
        sink = sink + (cars.GetEngineSoundLayerParams(type, params) ? 1u : 0u);
    }
    return 0;
}
