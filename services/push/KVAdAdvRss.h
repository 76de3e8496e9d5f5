// The ads feed: asks the player service for the game's promotion news (function 204, an RSS
// channel) and keeps the number of the last news item seen in "ads.dat" of the documents folder,
// so the next request tells the service which items are new.
#pragma once

#include "Online/KVXPlayerComponent.h"

#include <cstdint>
#include <string>
#include <string_view>

class KVAdAdvRss : public KVXPlayerWebComponent {
public:
    static constexpr int32_t kFunction = 204;
    static constexpr const char* kFileName = "ads.dat";

    // Reads the stored news number ("ads.dat": 4 bytes, little-endian; missing or short reads 0),
    // takes the service address from the configuration and makes the HTTP client.
    KVAdAdvRss();
    ~KVAdAdvRss() override;

    // Sends the request of function 204 for the two-letter lower-case language code; the first
    // argument is not used. 0 when the request was refused.
    int32_t SendAdvRssRequest(int32_t unused, const char* languageCode);
    // The request text SendAdvRssRequest sends.
    std::string BuildRequestText(const char* languageCode) const;

    int32_t OnSuccess(int32_t functionId) override;
    int32_t OnFailure(int32_t functionId) override;

    // Walks the items of a feed document: each item whose id differs from the stored number
    // becomes the stored number and is written to "ads.dat".
    void ApplyFeedReply(std::string_view document);

    int32_t GetLastNewsId() const { return m_lastNewsId; }
    // How often "ads.dat" was written by this component.
    int32_t GetWriteCount() const { return m_writeCount; }

    // The stored number, as the constructor reads it.
    static int32_t ReadStoredNewsId();

private:
    void StoreNewsId();

    int32_t m_lastNewsId = 0;
    int32_t m_writeCount = 0;
};
