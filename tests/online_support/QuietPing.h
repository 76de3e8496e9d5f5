// A ping whose socket never opens, so the lobby clients under test never send ICMP.
#pragma once

#include "Online/KVXPlayerPing.h"

#include <cstdint>
#include <memory>
#include <string>

namespace online_test {

class NoPingSocket : public PingSocket {
public:
    bool Open() override { return false; }
    bool Resolve(const std::string&, std::string&) override { return false; }
    int32_t SendTo(const uint8_t*, int32_t, const std::string&) override { return -1; }
    int32_t Poll() override { return -1; }
    int32_t Receive(uint8_t*, int32_t, int32_t*, std::string*) override { return -1; }
    uint16_t ReplyIdentifier(uint16_t sent) const override { return sent; }
};

inline std::unique_ptr<KVXPlayerPing> QuietPing(const std::string& host) {
    return std::make_unique<KVXPlayerPing>(host.c_str(), 0, std::make_unique<NoPingSocket>());
}

} // namespace online_test
