// Platform handles of other platforms' graphics APIs; nothing here reads them.
#pragma once

namespace zorvik::video {

struct SExposedVideoData {
    void* Data[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace zorvik::video
