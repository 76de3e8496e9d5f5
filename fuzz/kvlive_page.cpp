// The portal's page parser and evaluator over arbitrary bytes: the first line is an expression,
// the rest the page. Nothing may exceed the bounds, every link and drawn item must point into the
// page's own lists, and evaluating is stable.
#include "KVLivePortal/KVLivePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t nl = input.find('\n');
    std::string_view expression = input.substr(0, nl == std::string_view::npos ? input.size() : nl);
    std::string_view html = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    kvlive::PageDocument doc = kvlive::PageDocument::Parse(html);
    if (doc.Items().size() > kvlive::PageDocument::kMaxItems) std::abort();
    if (doc.Variables().size() > kvlive::PageDocument::kMaxVariables) std::abort();
    if (doc.Title().size() > html.size() * 4 + 4) std::abort();
    for (const kvlive::PageItem& item : doc.Items()) {
        if (item.kind == kvlive::PageItem::kLink && item.index >= doc.Links().size()) std::abort();
        if ((item.kind == kvlive::PageItem::kField || item.kind == kvlive::PageItem::kSubmit) &&
            item.index >= doc.Forms().size())
            std::abort();
        if (item.kind == kvlive::PageItem::kField && item.field >= doc.Forms()[item.index].fields.size()) std::abort();
    }
    for (const auto& [name, v] : doc.Variables())
        if (v.elements.size() > kvlive::PageDocument::kMaxArrayElements) std::abort();
    std::string first = doc.Evaluate(expression);
    if (first != doc.Evaluate(expression)) std::abort();
    if (expression == "document.title" && first != doc.Title()) std::abort();
    for (const kvlive::PageLink& link : doc.Links())
        (void)kvlive::ResolvePageUrl("https://portal.test/kvlive/a?b=1", link.href);
    (void)kvlive::DecodeEntities(expression);
    return 0;
}
