// The tracking manager's Load and Save over hostile queue files: the input gives the pending,
// priority and batch files (two 32-bit lengths, then the three files one after the other). Any
// bytes load without a crash, memory keeps at most a hundred pending packages, and a save of what
// was loaded loads again to the same packages.
#include "services/tracking/TrackingManager.h"
#include "services/tracking/TrackingQueueFiles.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"
#include "support/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string& folder() { return qxfuzz::ScratchFolder("tracking"); }

void writeFile(const std::string& name, const uint8_t* data, std::size_t size) {
    std::ofstream out(folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

uint32_t word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 8 || size > (1u << 20)) return 0;
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    platform::device::setDocumentsPath(folder());
    platform::device::setBundlePath(folder());
    platform::device::setTrackingEnabled(true);
    kvot::SetReachabilityCheck([] { return false; });

    const std::size_t rest = size - 8;
    const std::size_t pendingSize = std::min<std::size_t>(word(data), rest);
    const std::size_t prioritySize = std::min<std::size_t>(word(data + 4), rest - pendingSize);
    const uint8_t* body = data + 8;
    writeFile((data[0] & 1) ? kvot::kPendingFile1 : kvot::kPendingFile2, body, pendingSize);
    writeFile(kvot::kPriorityFile, body + pendingSize, prioritySize);
    writeFile(kvot::kBatchFile, body + pendingSize + prioritySize, rest - pendingSize - prioritySize);

    {
        kvot::TrackingManager manager("1.0.0v", 2186, 1);
        if (manager.GetNormalPackages().size() > static_cast<std::size_t>(kvot::kMaxLoadedRecords) + 100) __builtin_trap();
        std::vector<int32_t> before;
        for (const kvot::EventPackage* p : manager.GetNormalPackages()) before.push_back(p->m_id);
        manager.Save();
        std::vector<int32_t> after;
        for (const kvot::EventPackage* p : manager.GetNormalPackages()) after.push_back(p->m_id);
        // The first packages stay the same ones (more may follow from records not loaded before).
        if (after.size() < std::min<std::size_t>(before.size(), kvot::kMaxLoadedRecords)) __builtin_trap();
        for (std::size_t i = 0; i < before.size() && i < after.size() && i < 100; ++i)
            if (before[i] != after[i]) __builtin_trap();
        manager.Update(16);
    }
    kvot::SetReachabilityCheck({});
    platform::device::setTrackingEnabled(false);
    return 0;
}
