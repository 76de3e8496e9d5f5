// Reading a generated 20 MB XML file node by node: the engine's readers
// against pugixml (parse, then walk the tree) and expat (callbacks).
#include "IReadFile.h"
#include "IXMLReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace zorvik;

namespace {

// The generator tests this limit only between nodes, so the document ends with a whole node and
// its closing tag, slightly over 20,971,520 bytes.
constexpr std::size_t kTargetBytes = 20u * 1024u * 1024u;

// Page faults of fresh mappings cost more than the parsing on virtual machines;
// keep freed memory in the heap so every parser is timed on warm memory.
// QX_BENCH_DEFAULT_MALLOC=1 keeps the allocator's defaults (cold memory).
const bool kWarmHeap = [] {
    // Only the variable's presence counts, so setting it to 0 also keeps the defaults. The
    // initialiser runs during static initialisation, ahead of the first benchmark.
    if (std::getenv("QX_BENCH_DEFAULT_MALLOC")) return false;
    // With no mmap blocks allowed, even buffers of many megabytes come from the heap; the 1 GiB
    // trim threshold then stops free from handing their pages back between iterations.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

// A scene-file-like document: nested nodes with attribute blocks, texts,
// entities, comments and CDATA; indented with tabs and CR LF.
std::string generateDocument() {
    // The fixed seed gives the same document on every run of one build, which keeps timings
    // comparable.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    std::string doc = "<?xml version=\"1.0\"?>\r\n<scene version=\"1.0\">\r\n";
    char line[256];
    int id = 0;
    while (doc.size() < kTargetBytes) {
        // Ids start at 1 and pick the variations: 1 and 2 are meshes, 3 is a light, 4 gains a
        // comment, and 8 gains both a comment and a CDATA block.
        ++id;
        std::snprintf(line, sizeof line, "\t<node type=\"%s\" id=\"%d\" name=\"node_%d\">\r\n",
                      (id % 3) ? "mesh" : "light", id, id);
        doc += line;
        doc += "\t\t<attributes>\r\n";
        std::snprintf(line, sizeof line, "\t\t\t<string name=\"Name\" value=\"car_%d &amp; body\" />\r\n", id);
        doc += line;
        std::snprintf(line, sizeof line, "\t\t\t<int name=\"Id\" value=\"%d\" />\r\n", id);
        doc += line;
        std::snprintf(line, sizeof line, "\t\t\t<vector3d name=\"Position\" value=\"%.3f, %.3f, %.3f\" />\r\n",
                      coord(rng), coord(rng), coord(rng));
        doc += line;
        std::snprintf(line, sizeof line, "\t\t\t<vector3d name=\"Rotation\" value=\"%.3f, %.3f, %.3f\" />\r\n",
                      coord(rng), coord(rng), coord(rng));
        doc += line;
        doc += "\t\t\t<bool name=\"Visible\" value=\"true\" />\r\n";
        doc += "\t\t</attributes>\r\n";
        if (id % 4 == 0) doc += "\t\t<!-- generated node -->\r\n";
        if (id % 8 == 0) doc += "\t\t<data><![CDATA[raw <bytes> here]]></data>\r\n";
        std::snprintf(line, sizeof line, "\t\t<text>Node %d says &lt;hello&gt;</text>\r\n", id);
        doc += line;
        doc += "\t</node>\r\n";
    }
    doc += "</scene>\r\n";
    return doc;
}

// The document is generated and written once per process, on the first call. Callers ask for the
// path before their timed loop, so this cost stays out of the results.
const std::string& documentPath() {
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "zorvik_bench_xmlreader.xml";
        const std::string doc = generateDocument();
        // Binary mode keeps the CR LF pairs exactly as generated.
        std::ofstream out(p, std::ios::binary);
        out.write(doc.data(), static_cast<std::streamsize>(doc.size()));
        return p.string();
    }();
    return path;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Works for both the narrow and the wide reader. A null text counts as 0; otherwise each character
// is visited up to the terminator.
template <typename CharT>
std::size_t textLength(const CharT* text) {
    return text ? std::char_traits<CharT>::length(text) : 0;
}

// Takes over the caller's reference: the reader must not be null and must not be used afterwards,
// as it is dropped here. The returned sum only forces names and values to be read; nodes is added
// to, not reset.
template <typename Reader>
std::size_t walkEngineReader(Reader* reader, std::size_t& nodes) {
    std::size_t sum = 0;
    while (reader->read()) {
        ++nodes;
        sum += static_cast<std::size_t>(reader->getNodeType());
        sum += textLength(reader->getNodeName());
        const u32 count = reader->getAttributeCount();
        for (u32 i = 0; i < count; ++i) {
            sum += textLength(reader->getAttributeName(static_cast<s32>(i)));
            sum += textLength(reader->getAttributeValue(static_cast<s32>(i)));
        }
    }
    reader->drop();
    return sum;
}

template <bool Wide>
void BM_ZorvikReader(benchmark::State& state) {
    const std::string& path = documentPath();
    std::size_t nodes = 0;
    for (auto _ : state) {
        io::IReadFile* file = io::createReadFile(path.c_str());
        if (!file) {
            state.SkipWithError("cannot open the document");
            return;
        }
        std::size_t sum = 0;
        if constexpr (Wide)
            sum = walkEngineReader(io::createXMLReader(file), nodes);
        else
            sum = walkEngineReader(io::createXMLReaderUTF8(file), nodes);
        // Released only after the walk, when the reader that was created on this file has been
        // dropped.
        file->drop();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    // nodes has grown over all iterations, so the division gives the count for one document. What
    // counts as a node differs between the parsers, so compare times, not this counter.
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
    state.SetLabel(kWarmHeap ? "warm heap" : "default malloc");
}

void BM_ZorvikXMLReaderUTF8(benchmark::State& state) { BM_ZorvikReader<false>(state); }
void BM_ZorvikXMLReaderWide(benchmark::State& state) { BM_ZorvikReader<true>(state); }

// Pre-order walk without recursion or a stack; root itself is not counted. For A with child B and
// sibling C it visits A, B, climbs back to A, then moves to C. Climbing up to root ends the walk,
// and an empty root gives 0.
std::size_t walkPugi(const pugi::xml_node& root, std::size_t& nodes) {
    std::size_t sum = 0;
    pugi::xml_node n = root.first_child();
    while (n) {
        ++nodes;
        sum += static_cast<std::size_t>(n.type());
        // pugixml returns an empty string, not null, for a missing name or value, so strlen needs
        // no guard.
        sum += std::strlen(n.name()) + std::strlen(n.value());
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            sum += std::strlen(a.name()) + std::strlen(a.value());
        if (n.first_child()) {
            n = n.first_child();
        } else {
            while (n && !n.next_sibling() && n != root) n = n.parent();
            if (!n || n == root) break;
            n = n.next_sibling();
        }
    }
    return sum;
}

void BM_Pugixml(benchmark::State& state) {
    const std::string& path = documentPath();
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Declared inside the loop, so freeing the tree is timed along with building it.
        pugi::xml_document doc;
        // The defaults leave out the declaration and comments, which the added flags bring back.
        // Whitespace-only text between tags still makes no nodes.
        const unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments;
        if (!doc.load_file(path.c_str(), options)) {
            state.SkipWithError("pugixml could not parse the document");
            return;
        }
        benchmark::DoNotOptimize(walkPugi(doc, nodes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

// Reaches the callbacks through expat's user data pointer, since lambdas passed as C function
// pointers cannot capture.
struct ExpatCounts {
    std::size_t sum = 0;
    std::size_t nodes = 0;
};

void BM_Expat(benchmark::State& state) {
    const std::string& path = documentPath();
    std::size_t nodes = 0;
    for (auto _ : state) {
        // Loading the file is timed here too, because the other parsers also open it in each
        // iteration.
        const std::string bytes = readWholeFile(path);
        XML_Parser parser = XML_ParserCreate(nullptr);
        ExpatCounts counts;
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(
            parser,
            [](void* user, const XML_Char* name, const XML_Char** attrs) {
                auto* c = static_cast<ExpatCounts*>(user);
                ++c->nodes;
                c->sum += std::strlen(name);
                // The array alternates names and values and ends with a null pointer, so one loop
                // sums both.
                for (const XML_Char** a = attrs; *a; ++a) c->sum += std::strlen(*a);
            },
            [](void* user, const XML_Char* name) {
                auto* c = static_cast<ExpatCounts*>(user);
                // End tags count as well, so an element adds two nodes here but one in the pugixml
                // walk.
                ++c->nodes;
                c->sum += std::strlen(name);
            });
        // The text is not null-terminated, so only len gives its size. Expat may deliver one text
        // in pieces: "says &lt;hello&gt;" arrives as "says ", "<", "hello" and ">", each counted.
        // Indentation between tags is reported too.
        XML_SetCharacterDataHandler(parser, [](void* user, const XML_Char*, int len) {
            auto* c = static_cast<ExpatCounts*>(user);
            ++c->nodes;
            c->sum += static_cast<std::size_t>(len);
        });
        XML_SetCommentHandler(parser, [](void* user, const XML_Char* text) {
            auto* c = static_cast<ExpatCounts*>(user);
            ++c->nodes;
            c->sum += std::strlen(text);
        });
        // The final 1 marks this buffer as the whole document, so an unclosed element is an error.
        // The size fits easily in an int.
        if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_ERROR) {
            XML_ParserFree(parser);
            state.SkipWithError("expat could not parse the document");
            return;
        }
        XML_ParserFree(parser);
        nodes += counts.nodes;
        benchmark::DoNotOptimize(counts.sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
    state.counters["nodes"] = static_cast<double>(nodes) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_ZorvikXMLReaderUTF8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZorvikXMLReaderWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);
