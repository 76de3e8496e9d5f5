// What the promotion links say about this device, and how their templates are filled: every
// template field replaced by its value, percent-encoded. The device identifier is never sent: its
// field is left empty.
#pragma once

#include <string>

namespace promo {

// The hosts of the promotion services: all empty by default, and with no host nothing is loaded
// or sent. The store keeps two hosts.
struct PromoHosts {
    std::string service;      // the promotion pages and the game-information link
    std::string exit;         // the maker's web site, whose "/redir" links close the page
    std::string storeFirst;   // the platform store's hosts, handed to the system
    std::string storeSecond;
};
void SetPromoHosts(const PromoHosts& hosts);
const PromoHosts& GetPromoHosts();

// The language codes of the links by index 0..9; any other index reads as 0.
const char* PromoLanguageCode(int index);

// The country of the locale: the territory of LC_ALL, else of LANG ("en_US.UTF-8" gives "US");
// empty when the locale names none.
std::string LocaleCountryCode();
// The country part of a locale name, empty when it has none.
std::string CountryOfLocaleName(const std::string& locale);

// The operating system's version text (the kernel release) unless set; an empty text puts the
// system's back.
void SetSystemVersionText(const std::string& version);
std::string SystemVersionText();

// Compares two version texts component by component as numbers ("4.10" > "4.2"; a missing
// component counts as 0; a component's non-digit tail is ignored): -1, 0 or 1.
int CompareVersionTexts(const std::string& a, const std::string& b);

// Every byte outside the unreserved set (letters, digits, "-._~") as %XX.
std::string PercentEncode(const std::string& text);
// %XX sequences back to their bytes ("+" stays); a broken sequence stays as it is.
std::string PercentDecode(const std::string& text);
// Every occurrence of what in text replaced by with.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with);
// The text without its spaces.
std::string WithoutSpaces(const std::string& text);

} // namespace promo
