// Process-wide settings of the TLS connections: the CA file and whether a server whose certificate
// fails verification is refused (1, the default) or let through (any other value).
#pragma once

#include <cstdint>

namespace KVBaseLib {

class Configuration {
public:
    virtual const char* SetCAFileFullPath(const char* path) = 0;
    virtual const char* GetCAFileFullPath() = 0;
    virtual void SetCertificateCheck(int32_t check) = 0;
    virtual int32_t GetCertificateCheck() = 0;
    virtual ~Configuration() = default;
};

class ConfigurationComponent : public Configuration {
public:
    // Peers are verified unless a caller turns the check off.
    static constexpr int32_t kDefaultCertificateCheck = 1;

    ConfigurationComponent() = default;
    ConfigurationComponent(const ConfigurationComponent&) = delete;
    ConfigurationComponent& operator=(const ConfigurationComponent&) = delete;

    // Stores a copy (null clears it) and returns the copy.
    const char* SetCAFileFullPath(const char* path) override;
    // The stored path; without one, an empty text and two level-5 log lines on how to set it.
    const char* GetCAFileFullPath() override;
    void SetCertificateCheck(int32_t check) override { certificateCheck = check; }
    int32_t GetCertificateCheck() override { return certificateCheck; }
    bool HasCAFileFullPath() const { return caFileFullPath != nullptr; }
    ~ConfigurationComponent() override;

private:
    char* caFileFullPath = nullptr;
    int32_t certificateCheck = kDefaultCertificateCheck;
};

// The one instance, made on first use and destroyed at exit.
ConfigurationComponent& ConfigurationInstance();

}  // namespace KVBaseLib

#define sConfiguration (::KVBaseLib::ConfigurationInstance())
