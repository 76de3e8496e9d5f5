// The login data's pieces: the one-pass template, DES under the portal's key through the legacy
// provider, Base64 both ways, the Linux device fields, and the values put into paths and bodies.
#include "KVLivePortal/KVLiveLoginData.h"
#include "KVLivePortal/KVLivePathText.h"
#include "platform/device/Documents.h"
#include "platform/device/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

namespace {

using kvlive::kDefaultPortalLoginKey;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        static const char* digits = "0123456789abcdef";
        if (i) out << ' ';
        out << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
    }
    return out.str();
}

// The login text's fields by key.
std::map<std::string, std::string> Fields(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string pair = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

TEST(PortalDes, KnownAnswersUnderThePortalKey) {
    auto abc = kvlive::EncryptAES_IPAD(kDefaultPortalLoginKey, Bytes("abc"));
    ASSERT_TRUE(abc);
    EXPECT_EQ(Hex(*abc), "79 0c 1e f2 64 f1 27 f8");

    // Whole blocks of padding past a multiple of 8; Base64 pads 8 bytes with one "=", 16 with two.
    struct Row {
        size_t inputBytes, cipherBytes, base64Chars, equals;
    } rows[] = {{0, 8, 12, 1}, {3, 8, 12, 1}, {7, 8, 12, 1}, {8, 16, 24, 2},
                {15, 16, 24, 2}, {16, 24, 32, 0}, {17, 24, 32, 0}};
    for (const Row& r : rows) {
        std::vector<uint8_t> input(r.inputBytes, 'x');
        auto cipher = kvlive::EncryptAES_IPAD(kDefaultPortalLoginKey, input);
        ASSERT_TRUE(cipher) << r.inputBytes;
        EXPECT_EQ(cipher->size(), r.cipherBytes) << r.inputBytes;
        std::string text = kvlive::encodeBase64WithData_IPAD(*cipher);
        EXPECT_EQ(text.size(), r.base64Chars) << r.inputBytes;
        EXPECT_EQ(text.size() - text.find_last_not_of('=') - 1, r.equals) << r.inputBytes;
        auto back = kvlive::DecryptDesEcb(kDefaultPortalLoginKey, *cipher);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, input);
    }
}

TEST(PortalDes, OnlyTheFirstEightKeyBytesCountAndShortKeysAreRefused) {
    auto a = kvlive::EncryptAES_IPAD("Tz7dWm==", Bytes("hello"));
    auto b = kvlive::EncryptAES_IPAD("Tz7dWm==and more", Bytes("hello"));
    auto c = kvlive::EncryptAES_IPAD("Tz7dWm=!", Bytes("hello"));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *c);
    EXPECT_FALSE(kvlive::EncryptAES_IPAD("short", Bytes("hello")));
    // Another key's cipher text does not decrypt to a padded text.
    EXPECT_FALSE(kvlive::DecryptDesEcb(kDefaultPortalLoginKey, {1, 2, 3}));
}

TEST(PortalBase64, StandardAlphabetPaddingAndRefusals) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\xfe", 3), "+//+"}};
    for (const auto& [plain, encoded] : rows) {
        EXPECT_EQ(kvlive::encodeBase64WithData_IPAD(Bytes(plain)), encoded);
        auto back = kvlive::DecodeBase64(encoded);
        ASSERT_TRUE(back) << encoded;
        EXPECT_EQ(*back, Bytes(plain));
    }
    for (const char* bad : {"Zg=", "Z===", "Zm9v=Zg=", "Zm*v", "Zg==Zg=="}) EXPECT_FALSE(kvlive::DecodeBase64(bad)) << bad;
}

TEST(PortalLoginText, OnePassKeepsTemplateWordsInsideValuesAsTyped) {
    kvlive::PortalLoginFields f;
    f.language = "DE";
    f.country = "AT";
    f.device = "iPad3,1";
    f.firmware = "6.1.0";
    f.udid = "abc123";
    f.gameId = 1234;
    f.userName = "PASSWORD";
    f.password = "AUTOLOGINUSER_NAME";
    f.autologin = true;
    std::string text = kvlive::FillLoginTemplate(f);
    EXPECT_EQ(text,
              "from=TEST&ver=1.0.0&lg=DE&country=AT&d=iPad3,1&f=6.1.0&udid=abc123&QZN=1234&device_token="
              "&username=PASSWORD&pass=AUTOLOGINUSER_NAME&remember_me=1&mac_addr=");

    kvlive::PortalLoginFields empty;
    auto fields = Fields(kvlive::FillLoginTemplate(empty));
    EXPECT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields["username"], "");
    EXPECT_EQ(fields["pass"], "");
    EXPECT_EQ(fields["remember_me"], "0");
    EXPECT_EQ(fields["QZN"], "0");
    EXPECT_EQ(fields["device_token"], "");
}

TEST(PortalLoginText, ANameOutsideAsciiIsSentAsUtf8) {
    kvlive::PortalLoginFields f;
    f.userName = "J\xc3\xb6rg";
    f.password = "\xe5\xaf\x86";
    std::string value = kvlive::LoginDataValue(f, kDefaultPortalLoginKey);
    auto cipher = kvlive::DecodeBase64(value);
    ASSERT_TRUE(cipher);
    auto plain = kvlive::DecryptDesEcb(kDefaultPortalLoginKey, *cipher);
    ASSERT_TRUE(plain);
    auto fields = Fields(std::string(plain->begin(), plain->end()));
    EXPECT_EQ(fields["username"], "J\xc3\xb6rg");
    EXPECT_EQ(fields["pass"], "\xe5\xaf\x86");
    // A key the cipher refuses gives no value at all.
    EXPECT_EQ(kvlive::LoginDataValue(f, "short"), "");
}

TEST(PortalLoginText, EveryDataWordOfTheAddressIsReplaced) {
    EXPECT_EQ(kvlive::ReplaceLoginData("https://p/kvlive/?data=DATA_DATA&enc=2", "a+b/c="),
              "https://p/kvlive/?data=a+b/c=&enc=2");
    EXPECT_EQ(kvlive::ReplaceLoginData("DATA_DATA-DATA_DATA", "x"), "x-x");
    EXPECT_EQ(kvlive::ReplaceLoginData("https://p/kvlive/", "x"), "https://p/kvlive/");
}

class LocaleEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, v] : saved) {
            if (v) setenv(name.c_str(), v->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(LocaleEnv, TheCountryComesFromTheLocale) {
    struct Row {
        const char *all, *messages, *lang, *country;
    } rows[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "DE"}, {nullptr, nullptr, "pt_br", "BR"},
        {"fr_CA.UTF-8@euro", nullptr, "de_DE", "CA"}, {nullptr, "it_IT", "de_DE", "IT"},
        {nullptr, nullptr, "C", ""}, {nullptr, nullptr, "POSIX", ""}, {nullptr, nullptr, "en_U1", ""},
        {nullptr, nullptr, nullptr, ""}, {nullptr, nullptr, "en_TOOLONG", ""},
    };
    for (const Row& r : rows) {
        auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
        put("LC_ALL", r.all);
        put("LC_MESSAGES", r.messages);
        put("LANG", r.lang);
        EXPECT_EQ(kvlive::PortalLocaleCountry(), r.country) << (r.lang ? r.lang : "(none)");
    }
}

TEST_F(LocaleEnv, LinuxDeviceFieldsNeverCarryAHardwareAddress) {
    std::random_device seed;
    auto folder = std::filesystem::temp_directory_path() / ("kvlive_login_" + std::to_string(seed()));
    platform::device::setDocumentsPath(folder.string());
    platform::device::setDeviceModelName("iPad2,1");
    setenv("LANG", "sv_SE.UTF-8", 1);
    kvlive::PortalLoginFields f;
    f.macAddress = "stale";
    kvlive::FillLinuxDeviceFields(f);
    EXPECT_EQ(f.device, "iPad2,1");
    platform::device::KernelIdentification kernel;
    ASSERT_TRUE(platform::device::readKernelIdentification(kernel));
    EXPECT_EQ(f.firmware, kernel.release);
    EXPECT_EQ(f.udid, platform::device::installIdentifier());
    EXPECT_EQ(f.udid.size(), 40u);
    EXPECT_EQ(f.country, "SE");
    EXPECT_EQ(f.macAddress, "");
    EXPECT_EQ(kvlive::macaddress_IPAD(), "");
    platform::device::setDeviceModelName("");
    platform::device::setDocumentsPath("");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

TEST(PortalPathText, ReservedCharactersAreEncodedAndBlanksBecomeUnderscores) {
    const std::pair<std::string, std::string> path[] = {
        {"Jo Ann", "Jo_Ann"}, {"a/b?c#d%e&f", "a%2Fb%3Fc%23d%25e%26f"}, {"../x", "..%2Fx"},
        {"M\xc3\xbcller", "M\xc3\xbcller"}, {"", ""}};
    for (const auto& [in, out] : path) EXPECT_EQ(kvlive::PortalPathValue(in), out) << in;
    const std::pair<std::string, std::string> form[] = {
        {"Jo Ann", "Jo Ann"}, {"a&name=b", "a%26name%3Db"}, {"c+1@x.org", "c%2B1@x.org"}, {"100%", "100%25"}};
    for (const auto& [in, out] : form) EXPECT_EQ(kvlive::PortalFormValue(in), out) << in;
}

}  // namespace
