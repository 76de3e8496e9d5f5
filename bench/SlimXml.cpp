// Parsing a generated 1 MB feed-like document with the player client's XML reader, against
// pugixml parsing the same bytes (with its defaults and with entity decoding off, the closer match).
// Both build a tree in fresh memory for every document; the page faults of fresh mappings would
// decide the race on a virtual machine and depend on what ran before in the process, so freed
// memory stays in the heap (as in bench/XmlReader.cpp). QX_BENCH_DEFAULT_MALLOC=1 keeps the
// allocator's defaults.
#include "Online/SlimXml.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const bool kWarmHeap = [] {
    if (std::getenv("QX_BENCH_DEFAULT_MALLOC")) return false;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

const std::string& Document() {
    static const std::string doc = [] {
        std::string s = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n<channel>\n<title>News</title>\n";
        char item[512];
        for (int i = 0; s.size() < 1024 * 1024; ++i) {
            std::snprintf(item, sizeof item,
                          "<item kind=\"promo\" slot=\"%d\">\n  <id>%d</id>\n  <title>Item %d &amp; more</title>\n"
                          "  <description>  A longer text for item %d\n  over two lines </description>\n"
                          "  <link>http://example.invalid/items/%d</link><width>256</width><height>128</height>\n"
                          "  <!-- shown %d times -->\n  <button_left/><button_right>OK</button_right>\n</item>\n",
                          i % 7, i, i, i, i, i);
            s += item;
        }
        return s + "</channel>\n</rss>\n";
    }();
    return doc;
}

void BM_SlimXmlParse(benchmark::State& state) {
    const std::string& doc = Document();
    for (auto _ : state) {
        slim::XmlDocument xml;
        int32_t ok = xml.loadFromMemory(doc.data(), doc.size());
        if (!ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(xml.getChildCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.SetLabel(kWarmHeap ? "warm heap" : "default malloc");
}
BENCHMARK(BM_SlimXmlParse)->Unit(benchmark::kMillisecond);

void PugiParse(benchmark::State& state, unsigned options) {
    const std::string& doc = Document();
    for (auto _ : state) {
        pugi::xml_document xml;
        pugi::xml_parse_result result = xml.load_buffer(doc.data(), doc.size(), options);
        if (!result) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(xml.first_child());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    state.SetLabel(kWarmHeap ? "warm heap" : "default malloc");
}

void BM_PugiXmlParse(benchmark::State& state) { PugiParse(state, pugi::parse_default); }
BENCHMARK(BM_PugiXmlParse)->Unit(benchmark::kMillisecond);

void BM_PugiXmlParseNoEntities(benchmark::State& state) {
    PugiParse(state, (pugi::parse_default | pugi::parse_comments) & ~pugi::parse_escapes);
}
BENCHMARK(BM_PugiXmlParseNoEntities)->Unit(benchmark::kMillisecond);

}  // namespace
