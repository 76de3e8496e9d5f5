#include "services/push/KVAdAdvRss.h"

#include "Online/RssFeed.h"
#include "Online/SlimXml.h"
#include "Online/XPlayerUtils.h"
#include "platform/device/Documents.h"

#include <cstdio>
#include <cstdlib>
#include <list>

namespace {

// The id of an item as a decimal number; none or not a number reads 0.
int32_t ItemNumber(const std::string& id) { return static_cast<int32_t>(std::strtol(id.c_str(), nullptr, 10)); }

char Upper(char c) { return static_cast<char>(c - 32); }

} // namespace

int32_t KVAdAdvRss::ReadStoredNewsId() {
    std::string path;
    if (!XPlayerDocumentFilePath(kFileName, path)) return 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    unsigned char bytes[4] = {};
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != sizeof bytes) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

KVAdAdvRss::KVAdAdvRss() {
    m_lastNewsId = ReadStoredNewsId();
    Initialize();
    CreateHttpClient();
}

KVAdAdvRss::~KVAdAdvRss() = default;

std::string KVAdAdvRss::BuildRequestText(const char* languageCode) const {
    const char* code = languageCode ? languageCode : "";
    const char first = code[0] ? Upper(code[0]) : ' ';
    const char second = code[0] && code[1] ? Upper(code[1]) : ' ';
    char text[4096] = {};
    std::snprintf(text, sizeof text, "f|%d|i|%d|u|%d|y|2|nid|%d|l|%c%c", kFunction, m_gameId, m_gameId, m_lastNewsId,
                  first, second);
    return text;
}

int32_t KVAdAdvRss::SendAdvRssRequest(int32_t /*unused*/, const char* languageCode) {
    return SendByGet(BuildRequestText(languageCode).c_str());
}

void KVAdAdvRss::ApplyFeedReply(std::string_view document) {
    if (document.empty()) return;
    slim::XmlDocument doc;
    doc.loadFromMemory(document.data(), document.size());
    const slim::XmlNode* rss = doc.findChild("rss");
    const slim::XmlNode* channelNode = rss ? rss->findChild("channel") : nullptr;
    if (!channelNode) return;
    RssChannel channel;
    rss::read(channel, channelNode);
    for (const RssItem& item : channel.items) {
        const int32_t n = ItemNumber(item.id);
        if (n == m_lastNewsId) continue;
        m_lastNewsId = n;
        StoreNewsId();
    }
}

void KVAdAdvRss::StoreNewsId() {
    std::string path;
    if (!XPlayerDocumentFilePath(kFileName, path)) return;
    std::FILE* file = platform::device::openPrivateFile(path, "wb+");
    if (!file) return;
    const uint32_t v = static_cast<uint32_t>(m_lastNewsId);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    ++m_writeCount;
}

int32_t KVAdAdvRss::OnSuccess(int32_t functionId) {
    if (functionId == kFunction) ApplyFeedReply(RemainingReply());
    return KVXPlayerWebComponent::OnSuccess(functionId);
}

int32_t KVAdAdvRss::OnFailure(int32_t functionId) { return KVXPlayerWebComponent::OnFailure(functionId); }
