/*
 * Keeps two small stores in the documents folder: a JSON list of notifications and a key=value
 * file of user defaults. The list is not held in memory: scheduling reads the whole file, appends
 * and writes it back, and s_enabled is checked before the file is touched. The defaults work the
 * other way round: they are read once into s_defaults, changed there, and reach the file only
 * through synchronizeUserDefaults. Both s_enabled and s_defaults are plain shared variables
 * without a lock, so calls are expected from one thread at a time.
 */
#include "platform/notify/LocalNotifications.h"

#include "platform/device/Documents.h"
#include "platform/json/JsonReader.h"

#include <json/json.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform::notify {

namespace {

bool s_enabled = false;

// stored mirrors the file and wins over registered, which lives only in memory and is not written
// out.
struct Defaults {
    bool loaded = false;
    std::map<std::string, std::string> registered;
    std::map<std::string, std::string> stored;
};
Defaults s_defaults;

// False only when the file cannot be opened. An empty file gives true and an empty text: copying
// no characters sets the fail bit of all, which does not matter here.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// Takes a name inside the documents folder, where readText takes a full path. The folder is
// ensured first, and a failure there skips the write.
bool writeText(const std::string& name, const std::string& text, std::string* error = nullptr) {
    return platform::device::ensureDocumentsFolder(error) &&
           platform::device::writeFileDurably(platform::device::documentFilePath(name), text.data(), text.size(), error);
}

// The recorded list. A file that is not such a list is reported and moved aside to
// "<name>.damaged" (the next schedule writes a fresh one); it reads as none.
std::vector<LocalNotification> readRecorded() {
    std::vector<LocalNotification> list;
    std::string text;
    const std::string path = platform::device::documentFilePath(kNotificationsFile);
    if (!readText(path, text)) return list;
    std::string why;
    // A refused text leaves list empty, so the return at the end hands back no half-read entries.
    if (DecodeNotifications(text, list, &why)) return list;
    const std::string aside = std::string(kNotificationsFile) + ".damaged";
    // The move comes before returning because the caller's next write goes to the same name and
    // would replace the damaged text.
    const std::string fate = platform::device::renameDurably(path, platform::device::documentFilePath(aside))
                                 ? "kept as " + aside
                                 : "it could not be moved aside";
    std::fprintf(stderr, "quorvex: notifications: %s is damaged (%s); %s\n", kNotificationsFile, why.c_str(),
                 fate.c_str());
    return list;
}

// Well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool isUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        // The lead byte's top bits give the length; a stray continuation byte (10xxxxxx) or 0xF8
        // and above gives 0 and is refused.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        // The shift leaves just the payload bits of the lead byte. For C3 A9, len is 2, the mask
        // is 0x1F and cp starts at 3; the next byte makes it (3 << 6) | 0x29 = 0xE9.
        unsigned cp = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Indexed by len: the smallest code point that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as an overlong form.
        const unsigned minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// The match is exact and case-sensitive, so "True" or "1 " reads as false.
bool readsTrue(const std::string& v) { return v == "1" || v == "YES" || v == "yes" || v == "true"; }

void loadDefaults() {
    if (s_defaults.loaded) return;
    // Set before the read, so a missing file is tried once and then counts as no stored values
    // until reloadUserDefaults.
    s_defaults.loaded = true;
    std::string text;
    if (readText(platform::device::documentFilePath(kUserDefaultsFile), text)) s_defaults.stored = ParseUserDefaults(text);
}

} // namespace

void setNotificationsEnabled(bool on) { s_enabled = on; }
bool notificationsEnabled() { return s_enabled; }

bool loadNotificationsSetting() {
    std::string text;
    // A failed read also switches the facility off, overriding an earlier
    // setNotificationsEnabled(true).
    s_enabled = readText(platform::device::documentFilePath(kNotificationsSettingFile), text) &&
                (text == "on" || text == "on\n");
    return s_enabled;
}

bool saveNotificationsSetting(bool on, std::string* error) {
    // The file is written first, so a failed write leaves the running setting as it was.
    if (!writeText(kNotificationsSettingFile, on ? "on" : "off", error)) return false;
    s_enabled = on;
    return true;
}

bool scheduleLocalNotification(const LocalNotification& notification) {
    if (!s_enabled) return false;
    std::vector<LocalNotification> list = readRecorded();
    // Equal notifications are not merged: scheduling the same one twice records two entries.
    list.push_back(notification);
    return writeText(kNotificationsFile, EncodeNotifications(list));
}

std::vector<LocalNotification> scheduledLocalNotifications() {
    if (!s_enabled) return {};
    return readRecorded();
}

void cancelAllLocalNotifications() {
    if (!s_enabled) return;
    // The file stays, holding an empty list. The old content is not read, so a damaged file is
    // simply overwritten here and not moved aside.
    writeText(kNotificationsFile, EncodeNotifications({}));
}

unsigned enabledRemoteNotificationTypes() { return 0; }

std::string EncodeNotifications(const std::vector<LocalNotification>& list) {
    // Created as an array so that an empty list is written as [] and not null, which
    // DecodeNotifications would refuse. The userInfo object below is typed for the same reason.
    Json::Value root(Json::arrayValue);
    for (const LocalNotification& n : list) {
        Json::Value item(Json::objectValue);
        item["fireDateUs"] = Json::Int64(n.fireDateUs);
        item["timeZone"] = n.timeZone;
        item["body"] = n.body;
        item["action"] = n.action;
        item["repeatUnit"] = n.repeatUnit;
        item["badge"] = n.badge;
        Json::Value info(Json::objectValue);
        for (const auto& [k, v] : n.userInfo) info[k] = v;
        item["userInfo"] = info;
        root.append(item);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root) + "\n";
}

bool DecodeNotifications(const std::string& text, std::vector<LocalNotification>& out, std::string* error) {
    out.clear();
    // One bad entry refuses the whole list. The message is built before this clears out, so
    // out.size() in it is still the zero-based index of the bad entry: a fault in the third reads
    // "notification 2".
    auto refuse = [&](std::string why) {
        out.clear();
        if (error) *error = std::move(why);
        return false;
    };
    Json::Value root;
    std::string errors;
    if (!platform::json::ParseJson(text, root, &errors)) return refuse("not JSON: " + errors);
    if (!root.isArray()) return refuse("not a list of notifications");
    for (const Json::Value& item : root) {
        // isObject has to come first, since members can be looked up by name only in an object.
        // item is const, so a missing member reads as null and fails its kind check.
        if (!item.isObject() || !item["fireDateUs"].isInt64() || !item["body"].isString() ||
            !item["action"].isString() || !item["timeZone"].isString() || !item["repeatUnit"].isInt() ||
            !item["badge"].isInt() || !item["userInfo"].isObject())
            return refuse("notification " + std::to_string(out.size()) + " lacks a field or has one of the wrong kind");
        for (const char* key : {"timeZone", "body", "action"})
            if (!isUtf8(item[key].asString()))
                return refuse("notification " + std::to_string(out.size()) + " has a text that is not UTF-8");
        LocalNotification n;
        n.fireDateUs = item["fireDateUs"].asInt64();
        n.timeZone = item["timeZone"].asString();
        n.body = item["body"].asString();
        n.action = item["action"].asString();
        n.repeatUnit = item["repeatUnit"].asInt();
        n.badge = item["badge"].asInt();
        for (const std::string& key : item["userInfo"].getMemberNames()) {
            const Json::Value& v = item["userInfo"][key];
            if (!v.isString() || !isUtf8(key) || !isUtf8(v.asString()))
                return refuse("notification " + std::to_string(out.size()) + " has user info that is not UTF-8 text");
            n.userInfo[key] = v.asString();
        }
        out.push_back(std::move(n));
    }
    return true;
}

void registerDefaults(const std::map<std::string, std::string>& defaults) {
    for (const auto& [k, v] : defaults) s_defaults.registered[k] = v;
}

bool boolForKey(const std::string& key) {
    loadDefaults();
    // A stored value decides even when it is false: with "1" registered and setBool(key, false),
    // the stored "0" is found first.
    if (auto it = s_defaults.stored.find(key); it != s_defaults.stored.end()) return readsTrue(it->second);
    if (auto it = s_defaults.registered.find(key); it != s_defaults.registered.end()) return readsTrue(it->second);
    return false;
}

bool hasStoredValue(const std::string& key) {
    loadDefaults();
    return s_defaults.stored.count(key) != 0;
}

void setBool(const std::string& key, bool value) {
    // Loading first matters: a later load would replace the whole stored map and lose this value.
    loadDefaults();
    s_defaults.stored[key] = value ? "1" : "0";
}

bool synchronizeUserDefaults() {
    // Without this, a call before any other use would write an empty file over the stored values.
    loadDefaults();
    std::string text;
    for (const auto& [k, v] : s_defaults.stored) text += k + "=" + v + "\n";
    return writeText(kUserDefaultsFile, text);
}

// Registered defaults are forgotten too, so they have to be registered again, and setBool changes
// not yet synchronized are lost.
void reloadUserDefaults() { s_defaults = Defaults(); }

std::map<std::string, std::string> ParseUserDefaults(const std::string& text) {
    std::map<std::string, std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c". Spaces are
        // kept, and the last line for a repeated key wins.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

} // namespace platform::notify
