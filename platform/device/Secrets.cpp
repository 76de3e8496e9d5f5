// Secret stores, in order of preference: the Secret Service through libsecret (only when built
// with it, a session bus is named in the environment and the service answers), and a private file
// that is always there. A store that fails hands over to the next; a lookup asks each in turn.
// Not here: prompts to unlock a keyring are the desktop's own; the file is not encrypted (its
// mode keeps other users out, as the desktop's own credential files do).
#include "platform/device/Secrets.h"

#include "platform/device/Documents.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#if QX_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace platform::device {

namespace {

// The mutex is not recursive: storeSecret, loadSecret and eraseSecret hold it for their whole
// read, change and write of the file, so the helpers they call must not take it again.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

// An exact match: unset, or set to any other text, leaves the Secret Service in play.
bool fileOnly() {
    const char* forced = std::getenv("QX_SECRET_STORE");
    return forced && std::strcmp(forced, "file") == 0;
}

// ---- the Secret Service ----

#if QX_HAVE_LIBSECRET
const SecretSchema* schema() {
    // Store, lookup and clear must share this schema, since items are matched by its name as well
    // as by the "name" attribute. Changing either leaves items stored earlier unfound.
    static const SecretSchema s = {"org.quorvex.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Looks at the environment alone and contacts nothing, so a call to the service can still fail
// after this says true.
bool serviceOffered() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return !fileOnly() && bus && *bus;
}

// When the service is not offered the error stays untouched, so storeSecret then reports the
// file's reason alone.
bool serviceStore(const std::string& name, const std::string& secret, std::string* error) {
    if (!serviceOffered()) return false;
    GError* failure = nullptr;
    const std::string label = "Quorvex: " + name;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                   nullptr, &failure, "name", name.c_str(), nullptr);
    if (failure) {
        if (error) *error = std::string("the secret service: ") + failure->message;
        g_error_free(failure);
    }
    return ok;
}

// Answers 1 when found, 0 when the service has no such name, -1 when it is not offered or failed.
// The output is written only for 1.
int serviceLoad(const std::string& name, std::string& out) {
    if (!serviceOffered()) return -1;
    GError* failure = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &failure, "name", name.c_str(), nullptr);
    if (failure) {
        g_error_free(failure);
        return -1;
    }
    if (!found) return 0;
    out = found;
    // libsecret's own free, which wipes the password before releasing it; the copy above must come
    // first.
    secret_password_free(found);
    return 1;
}

void serviceErase(const std::string& name) {
    if (!serviceOffered()) return;
    GError* failure = nullptr;
    secret_password_clear_sync(schema(), nullptr, &failure, "name", name.c_str(), nullptr);
    if (failure) g_error_free(failure);
}
#else
bool serviceStore(const std::string&, const std::string&, std::string*) { return false; }
int serviceLoad(const std::string&, std::string&) { return -1; }
void serviceErase(const std::string&) {}
bool serviceOffered() { return false; }
#endif

// ---- the private file: one "name<TAB>hex of the secret" line per secret ----

constexpr std::size_t kMaxSecretsFile = 1 << 20;

// Names go through this as well as secrets, so a tab or line break inside either cannot split a
// line of the file. The byte 0x4a becomes "4a".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would index outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes lower-case digits only, as hex writes them: "4a" gives 4 << 4 | 10 = 74. Empty text is
// valid and gives an empty string, so an empty secret survives the round trip. On a bad digit the
// output may hold the part decoded so far.
bool unhex(const std::string& text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

std::map<std::string, std::string> readFile() {
    std::map<std::string, std::string> secrets;
    std::ifstream in(documentFilePath(kSecretsFileName), std::ios::binary);
    std::string text(kMaxSecretsFile, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read in a failed state, yet gcount still tells how
    // much arrived; for a missing file it is 0 and the map comes out empty.
    text.resize(static_cast<std::size_t>(in.gcount()));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        std::string secret;
        // Lines without a tab or with bad hex are passed over, so one damaged line does not lose
        // the others.
        if (tab == std::string::npos || !unhex(line.substr(tab + 1), secret)) continue;
        std::string name;
        if (unhex(line.substr(0, tab), name)) secrets[name] = secret;
    }
    return secrets;
}

// Replaces the whole file, so callers pass everything readFile gave them with their change
// applied. An empty map removes the file instead.
bool writeFile(const std::map<std::string, std::string>& secrets, std::string* error) {
    std::string text;
    for (const auto& [name, secret] : secrets) text += hex(name) + "\t" + hex(secret) + "\n";
    const std::string path = documentFilePath(kSecretsFileName);
    if (secrets.empty()) {
        std::remove(path.c_str());
        return true;
    }
    return ensureDocumentsFolder(error) && writeFileDurably(path, text.data(), text.size(), error);
}

} // namespace

bool storeSecret(const std::string& name, const std::string& secret, std::string* error) {
    std::lock_guard<std::mutex> guard(lock());
    std::string why;
    if (serviceStore(name, secret, &why)) {
        // One place only: an older copy in the file goes.
        std::map<std::string, std::string> secrets = readFile();
        if (secrets.erase(name)) writeFile(secrets, nullptr);
        return true;
    }
    std::map<std::string, std::string> secrets = readFile();
    secrets[name] = secret;
    std::string fileWhy;
    if (writeFile(secrets, &fileWhy)) return true;
    // Both reasons are joined when both stores failed, the service's first.
    if (error) *error = why.empty() ? fileWhy : why + "; " + fileWhy;
    return false;
}

bool loadSecret(const std::string& name, std::string& out) {
    std::lock_guard<std::mutex> guard(lock());
    // Both 0 and -1 fall through to the file, which may hold a secret stored while the service was
    // failing.
    if (serviceLoad(name, out) == 1) return true;
    const std::map<std::string, std::string> secrets = readFile();
    const auto found = secrets.find(name);
    if (found == secrets.end()) return false;
    out = found->second;
    return true;
}

bool eraseSecret(const std::string& name) {
    std::lock_guard<std::mutex> guard(lock());
    serviceErase(name);
    std::map<std::string, std::string> secrets = readFile();
    // A name the file does not hold needs no rewrite.
    if (!secrets.erase(name)) return true;
    return writeFile(secrets, nullptr);
}

const char* secretStoreName() { return serviceOffered() ? "secret service" : "file"; }

} // namespace platform::device
