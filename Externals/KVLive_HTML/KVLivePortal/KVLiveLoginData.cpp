#include "KVLivePortal/KVLiveLoginData.h"

#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kvlive {

namespace {

constexpr const char* kTemplate =
    "from=FROM&ver=VERSION&lg=LANG&country=COUNTRY&d=DEVICE&f=FIRMWARE&udid=UDIDPHONE&QZN=QZNGAME"
    "&device_token=DEV_TOKEN&username=USER_NAME&pass=PASSWORD&remember_me=AUTOLOGIN&mac_addr=MAC_ADDRESS";

// The cipher's own library context: the legacy provider (DES) and the default one, loaded once.
struct DesLibrary {
    OSSL_LIB_CTX* context = nullptr;
    EVP_CIPHER* cipher = nullptr;
};

const DesLibrary& Des() {
    static DesLibrary library = [] {
        DesLibrary l;
        l.context = OSSL_LIB_CTX_new();
        if (!l.context) return l;
        if (!OSSL_PROVIDER_load(l.context, "legacy") || !OSSL_PROVIDER_load(l.context, "default")) return l;
        l.cipher = EVP_CIPHER_fetch(l.context, "DES-ECB", nullptr);
        return l;
    }();
    return library;
}

std::optional<std::vector<uint8_t>> RunDes(const std::string& key, const std::vector<uint8_t>& data, bool encrypt) {
    const DesLibrary& des = Des();
    if (!des.cipher || key.size() < 8 || data.size() > static_cast<size_t>(INT32_MAX - 16)) return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return std::nullopt;
    std::array<unsigned char, 8> k{};
    std::memcpy(k.data(), key.data(), 8);
    std::vector<uint8_t> out(data.size() + 8);
    int n = 0, tail = 0;
    bool ok = EVP_CipherInit_ex2(ctx, des.cipher, k.data(), nullptr, encrypt ? 1 : 0, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 1) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    out.resize(static_cast<size_t>(n + tail));
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char c) {
    const char* at = std::strchr(kAlphabet, c);
    return c != '\0' && at ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace

std::string FillLoginTemplate(const PortalLoginFields& f) {
    // No word begins another, so the first that matches at a place is the one.
    const std::pair<const char*, std::string> words[] = {
        {"VERSION", "1.0.0"},
        {"FROM", "TEST"},
        {"LANG", f.language},
        {"COUNTRY", f.country},
        {"MAC_ADDRESS", f.macAddress},
        {"DEVICE", f.device},
        {"FIRMWARE", f.firmware},
        {"UDIDPHONE", f.udid},
        {"QZNGAME", std::to_string(f.gameId)},
        {"DEV_TOKEN", f.deviceToken},
        {"USER_NAME", f.userName},
        {"PASSWORD", f.password},
        {"AUTOLOGIN", f.autologin ? "1" : "0"},
    };
    std::string out;
    const std::string text = kTemplate;
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto& [word, value] : words) {
            size_t n = std::strlen(word);
            if (text.compare(i, n, word) == 0) {
                out += value;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

std::optional<std::vector<uint8_t>> EncryptAES_IPAD(const std::string& key, const std::vector<uint8_t>& data) {
    return RunDes(key, data, true);
}

std::optional<std::vector<uint8_t>> DecryptDesEcb(const std::string& key, const std::vector<uint8_t>& data) {
    if (data.empty() || data.size() % 8 != 0) return std::nullopt;
    return RunDes(key, data, false);
}

std::string encodeBase64WithData_IPAD(const std::vector<uint8_t>& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        size_t left = data.size() - i;
        if (left > 1) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (left > 2) v |= data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(left > 1 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back(left > 2 ? kAlphabet[v & 63] : '=');
    }
    return out;
}

std::optional<std::vector<uint8_t>> DecodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int d[4];
        int pad = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + static_cast<size_t>(j)];
            if (c == '=' && last && j >= 2) {
                d[j] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;
            d[j] = Base64Digit(c);
            if (d[j] < 0) return std::nullopt;
        }
        uint32_t v = static_cast<uint32_t>(d[0] << 18 | d[1] << 12 | d[2] << 6 | d[3]);
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::string macaddress_IPAD() { return {}; }

std::string PortalLocaleCountry() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale = value;
        size_t start = locale.find('_');
        if (start == std::string::npos) return {};
        size_t end = locale.find_first_of(".@", start + 1);
        std::string country = locale.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        if (country.empty() || country.size() > 3) return {};
        for (char& c : country) {
            if (!std::isalpha(static_cast<unsigned char>(c))) return {};
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return country;
    }
    return {};
}

void FillLinuxDeviceFields(PortalLoginFields& fields) {
    fields.device = platform::device::deviceModelName();
    platform::device::KernelIdentification kernel;
    fields.firmware = platform::device::readKernelIdentification(kernel) ? kernel.release : std::string();
    fields.udid = platform::device::installIdentifier();
    fields.country = PortalLocaleCountry();
    fields.macAddress = macaddress_IPAD();
}

std::string LoginDataValue(const PortalLoginFields& fields, const std::string& key) {
    std::string text = FillLoginTemplate(fields);
    std::optional<std::vector<uint8_t>> cipher = EncryptAES_IPAD(key, std::vector<uint8_t>(text.begin(), text.end()));
    if (!cipher) return {};
    return encodeBase64WithData_IPAD(*cipher);
}

std::string ReplaceLoginData(const std::string& address, const std::string& value) {
    static const std::string word = "DATA_DATA";
    std::string out;
    size_t from = 0;
    for (size_t at = address.find(word); at != std::string::npos; at = address.find(word, from)) {
        out.append(address, from, at - from);
        out += value;
        from = at + word.size();
    }
    out.append(address, from, std::string::npos);
    return out;
}

}  // namespace kvlive
