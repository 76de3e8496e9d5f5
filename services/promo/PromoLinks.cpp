/*
 * Supplies the values and the text operations from which promotion links are built and compared.
 * The hosts and the version override are process-wide variables that their setters replace without
 * a lock. Country and system version are worked out anew on each call, from the environment and
 * the kernel, and a set version text takes precedence over the kernel's. The remaining functions
 * depend on their arguments alone.
 */
#include "services/promo/PromoLinks.h"

#include "platform/device/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace promo {

namespace {

PromoHosts s_hosts;
std::string s_systemVersion;

const char* const kLanguageCodes[10] = {"EN", "FR", "DE", "SP", "IT", "JP", "BR", "CN", "KR", "PT"};

// The leading number of a version component; 0 when it has none.
long componentValue(const std::string& part) {
    long v = 0;
    for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // Digits are dropped once v has nine of them, so it fits even a 32-bit long. Numbers that
        // agree in their first nine significant digits therefore compare as equal.
        if (v < 100000000) v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

void SetPromoHosts(const PromoHosts& hosts) { s_hosts = hosts; }
const PromoHosts& GetPromoHosts() { return s_hosts; }

const char* PromoLanguageCode(int index) { return kLanguageCodes[index >= 0 && index < 10 ? index : 0]; }

std::string CountryOfLocaleName(const std::string& locale) {
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string::npos) return {};
    std::string country;
    for (std::size_t i = underscore + 1; i < locale.size(); ++i) {
        const char c = locale[i];
        if (c == '.' || c == '@') break;
        // Any other character before the "." or "@" rejects the whole name instead of giving part
        // of a country.
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
        country.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return country;
}

std::string LocaleCountryCode() {
    for (const char* name : {"LC_ALL", "LANG"}) {
        const char* v = std::getenv(name);
        // The first variable that is not empty decides, even if it names no country: LC_ALL "C"
        // gives an empty result although LANG is "en_US".
        if (v && *v) return CountryOfLocaleName(v);
    }
    return {};
}

void SetSystemVersionText(const std::string& version) { s_systemVersion = version; }

std::string SystemVersionText() {
    if (!s_systemVersion.empty()) return s_systemVersion;
    platform::device::KernelIdentification kernel;
    if (platform::device::readKernelIdentification(kernel)) return kernel.release;
    return {};
}

int CompareVersionTexts(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const std::size_t ei = std::min(a.find('.', i), a.size());
        const std::size_t ej = std::min(b.find('.', j), b.size());
        // The index may be past the end once a text runs out, and substr would then throw; the
        // test supplies 0 instead. "4.10" against "4.2" ties on 4, then 10 > 2 gives 1, while "4"
        // and "4.0" are equal.
        const long va = i < a.size() ? componentValue(a.substr(i, ei - i)) : 0;
        const long vb = j < b.size() ? componentValue(b.substr(j, ej - j)) : 0;
        if (va != vb) return va < vb ? -1 : 1;
        i = ei + 1;
        j = ej + 1;
    }
    return 0;
}

std::string PercentEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes must be unsigned: a negative char would index hex out of range. Byte 0xE9 becomes
    // "%E9".
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string PercentDecode(const std::string& text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a final "%4" is copied as it stands. The result
        // is not decoded again: "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    // An empty pattern matches everywhere, and the loop below would not end.
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the pattern,
    // such as "a" by "aa", still ends.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string WithoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

} // namespace promo
