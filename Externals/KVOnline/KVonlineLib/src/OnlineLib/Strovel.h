// The locator component: asks the locator service (at the configuration's "strovel" address)
// where a named service runs; the answer is a plain text, one host, one colon and the port.
#pragma once

#include "OnlineLib/APIBase.h"

#include <cstdint>
#include <string>

namespace KVonlineLib {

class Strovel : public APIBase {
public:
    virtual bool Sendlocate(const std::string& service) = 0;
    virtual std::string GetHost() = 0;
    virtual uint16_t GetPort() = 0;
};

class StrovelComponent : public Strovel {
public:
    StrovelComponent();
    ~StrovelComponent() override;

    bool Update() override { return APIBase::Update(); }
    bool Initialize(const AuthorizeParam& param, int32_t keepAliveSeconds) override {
        return APIBase::Initialize(param, keepAliveSeconds);
    }
    // False, with nothing sent and no event, when the configuration has no locator address.
    bool Sendlocate(const std::string& service) override;
    std::string GetHost() override { return host; }
    uint16_t GetPort() override { return port; }
    // Type 0 for a well-formed answer, else type 1 with status 1; both carry the body.
    bool OnResponseSuccess(KVBaseLib::KVXHttpEventResponseReady& reply) override;

    // Reads an answer: exactly one colon, a non-empty host and a port of 0 to 65535 read by the
    // atoi rules. False for anything else.
    static bool ReadAnswer(const std::string& body, std::string& hostOut, uint16_t& portOut);

private:
    std::string host;
    uint16_t port = 0;
};

}  // namespace KVonlineLib
