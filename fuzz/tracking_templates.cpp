// eventParameters.xml over arbitrary bytes: the template reader never crashes, and every template
// it finds gives an event text that is valid JSON.
#include "services/tracking/EventTemplates.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

// Parses the input into templates keyed by event id, then builds one event per template from the
// same set of values and parses it back, trapping on malformed JSON or a wrong id.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    std::map<int, kvot::EventTemplate> templates;
    kvot::ParseEventTemplates(reinterpret_cast<const char*>(data), size, templates);
    kvot::EventValue values[kvot::kMaxEventValues];
    // Indices 2, 5, 8 and so on get text whose quote and newline break the JSON unless escaped;
    // the others get numbers, starting with -7 and 993.
    for (int i = 0; i < kvot::kMaxEventValues; ++i)
        values[i] = i % 3 == 2 ? kvot::MakeEventValue("INSERT_EVENT_NR \"\n") : kvot::MakeEventValue(i * 1000 - 7);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    for (const auto& [id, tmpl] : templates) {
        if (tmpl.batchSize < 1 || tmpl.batchSizeText.empty()) __builtin_trap();
        const std::string text = kvot::BuildEventText(id, tmpl, "1.0.0v", values, kvot::kMaxEventValues);
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) __builtin_trap();
        // The "type" field must carry the id under which the template was stored.
        if (root["type"].asInt() != id) __builtin_trap();
    }
    return 0;
}
