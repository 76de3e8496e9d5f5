// What the portal reads of a page: its title, its text, its links and forms, and the variables its
// scripts declare. The portal has no browser engine; pages declare what the controller asks for as
// top-level `var NAME = "text";`, `var NAME = 12;` or `var NAME = ["a", "b"];` lines, and
// evaluating `document.title`, `NAME` or `NAME[i]` answers a text (an unknown name "").
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvlive {

struct PageLink {
    std::string href;  // as written in the page
    std::string text;
};

struct PageField {
    enum Kind { kText, kPassword, kHidden };
    Kind kind = kText;
    std::string name;
    std::string value;
};

struct PageForm {
    std::string action;  // as written; empty means the page's own address
    bool post = false;
    std::vector<PageField> fields;
    std::string submitName;  // the submit button's name and label
    std::string submitLabel = "Submit";
};

// One thing drawn in the page's frame, in page order.
struct PageItem {
    enum Kind { kText, kLink, kField, kSubmit };
    Kind kind = kText;
    std::string text;    // the text, the link's text, the field's value or the button label
    size_t index = 0;    // link index, or form index
    size_t field = 0;    // field index in its form
};

class PageDocument {
public:
    // Bounds on what a page may hold, so that a hostile page cannot take unbounded memory.
    static constexpr size_t kMaxPageBytes = 4u << 20;
    static constexpr size_t kMaxItems = 4096;
    static constexpr size_t kMaxVariables = 1024;
    static constexpr size_t kMaxArrayElements = 1024;

    // Reads the page; any bytes are accepted (a page over kMaxPageBytes is read up to it).
    static PageDocument Parse(std::string_view html);

    const std::string& Title() const { return title; }
    const std::vector<PageLink>& Links() const { return links; }
    const std::vector<PageForm>& Forms() const { return forms; }
    const std::vector<PageItem>& Items() const { return items; }
    // The visible text blocks, in page order.
    std::vector<std::string> Texts() const;

    // The answer to a script expression under the declared contract.
    std::string Evaluate(std::string_view expression) const;

    // Declared variables: the text of a scalar, or the elements of an array.
    struct Variable {
        bool isArray = false;
        std::string text;
        std::vector<std::string> elements;
    };
    const std::map<std::string, Variable>& Variables() const { return variables; }

private:
    void ReadScript(std::string_view script);

    std::string title;
    std::vector<PageLink> links;
    std::vector<PageForm> forms;
    std::vector<PageItem> items;
    std::map<std::string, Variable> variables;
};

// Replaces the HTML character references the pages use (&amp; &lt; &gt; &quot; &#39; &apos;
// &nbsp; &#N; &#xN;); others stay as written.
std::string DecodeEntities(std::string_view text);

// The address a reference in a page at base leads to: absolute addresses as they stand,
// "//host/..." with the base's scheme, "/path" on the base's host, others relative to the base's
// folder; a fragment is dropped. Empty when the base is not an absolute http(s) address.
std::string ResolvePageUrl(std::string_view base, std::string_view reference);

// Parts of an absolute http(s) address (host lower-cased, port 443/80 when not written).
struct PageUrlParts {
    bool ok = false;
    bool https = false;
    std::string host;
    int port = 0;
    std::string pathAndQuery;
};
PageUrlParts SplitPageUrl(std::string_view url);

// "%XX" form encoding of a form value (letters, digits and "-._~" kept, blanks as "+").
std::string FormEncode(std::string_view value);

}  // namespace kvlive
