// The enciphered login data of the portal's first address: the login text (one pass over the
// template), DES in ECB mode with PKCS#7 padding under the portal's key, standard Base64, and
// the Linux values of the device fields. The cipher runs in a library context of its own with
// OpenSSL's legacy provider loaded, so nothing else of the process sees that provider.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvlive {

// The portal's key unless the portal's settings name another ("PortalKey" in oconf.bar).
constexpr const char* kDefaultPortalLoginKey = "Tz7dWm==";

// The values put into the login template.
struct PortalLoginFields {
    std::string language;  // row 0 of the text table ("EN", "DE", …)
    std::string country;
    std::string device;
    std::string firmware;
    std::string udid;
    int32_t gameId = 0;
    std::string deviceToken;
    std::string userName;
    std::string password;
    bool autologin = false;
    std::string macAddress;
};

// The template's text with every template word replaced by its value in one pass: a value is never
// looked at again, so a template word inside a value stays as typed. Values go in as they are.
std::string FillLoginTemplate(const PortalLoginFields& fields);

// DES in ECB mode with PKCS#7 padding under the first 8 bytes of key (no initialisation vector).
// None when the key is shorter than 8 bytes or the cipher fails.
std::optional<std::vector<uint8_t>> EncryptAES_IPAD(const std::string& key, const std::vector<uint8_t>& data);
// The inverse (the portal server's side, for tests); none when the padding is wrong.
std::optional<std::vector<uint8_t>> DecryptDesEcb(const std::string& key, const std::vector<uint8_t>& data);

// Standard Base64 with "=" padding and no line breaks; empty for empty data.
std::string encodeBase64WithData_IPAD(const std::vector<uint8_t>& data);
// Standard Base64 back to bytes; none for a text that is not such Base64.
std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text);

// The network hardware address: always empty here (no hardware address ever leaves the machine).
std::string macaddress_IPAD();
// The country of the current locale (LC_ALL, LC_MESSAGES, then LANG: "de_DE.UTF-8" gives "DE");
// empty when it names none.
std::string PortalLocaleCountry();
// The device fields on Linux: the model from the platform's model setting, the kernel release,
// the per-install identifier, the locale's country, no hardware address.
void FillLinuxDeviceFields(PortalLoginFields& fields);

// The login value: the filled template, its text as bytes (UTF-8 as it stands), enciphered and
// Base64-encoded; empty when the cipher fails.
std::string LoginDataValue(const PortalLoginFields& fields, const std::string& key);
// Every "DATA_DATA" of address replaced by value; an address without it stays as it is.
std::string ReplaceLoginData(const std::string& address, const std::string& value);

}  // namespace kvlive
