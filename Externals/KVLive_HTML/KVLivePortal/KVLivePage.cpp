#include "KVLivePortal/KVLivePage.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace kvlive {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i]) return false;
    return true;
}

// Finds "</name" (any case) from at; npos when absent.
size_t FindClosing(std::string_view text, size_t at, std::string_view name) {
    for (size_t p = text.find('<', at); p != std::string_view::npos; p = text.find('<', p + 1)) {
        if (p + 1 < text.size() && text[p + 1] == '/' && StartsWithNoCase(text, p + 2, name)) return p;
    }
    return std::string_view::npos;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Collapses runs of blanks into one space and trims both ends.
std::string Collapse(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (IsSpace(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    std::map<std::string, std::string> attributes;  // names lower case, values decoded
    std::string Attribute(const char* key) const {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
    bool Has(const char* key) const { return attributes.count(key) != 0; }
};

// Reads the tag starting at text[at] == '<'; returns the index after '>' (or the end).
size_t ReadTag(std::string_view text, size_t at, Tag& tag) {
    size_t p = at + 1;
    if (p < text.size() && text[p] == '/') {
        tag.closing = true;
        ++p;
    }
    size_t nameStart = p;
    while (p < text.size() && !IsSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
    tag.name = LowerText(text.substr(nameStart, p - nameStart));
    while (p < text.size() && text[p] != '>') {
        if (IsSpace(text[p]) || text[p] == '/') {
            ++p;
            continue;
        }
        size_t keyStart = p;
        while (p < text.size() && !IsSpace(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
        std::string key = LowerText(text.substr(keyStart, p - keyStart));
        while (p < text.size() && IsSpace(text[p])) ++p;
        std::string value;
        if (p < text.size() && text[p] == '=') {
            ++p;
            while (p < text.size() && IsSpace(text[p])) ++p;
            if (p < text.size() && (text[p] == '"' || text[p] == '\'')) {
                char quote = text[p++];
                size_t end = text.find(quote, p);
                if (end == std::string_view::npos) end = text.size();
                value = DecodeEntities(text.substr(p, end - p));
                p = end < text.size() ? end + 1 : end;
            } else {
                size_t valueStart = p;
                while (p < text.size() && !IsSpace(text[p]) && text[p] != '>') ++p;
                value = DecodeEntities(text.substr(valueStart, p - valueStart));
            }
        }
        if (!key.empty() && tag.attributes.size() < 64) tag.attributes.emplace(std::move(key), std::move(value));
    }
    return p < text.size() ? p + 1 : p;
}

bool IsBlockTag(const std::string& n) {
    static const char* const kBlocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol",
                                          "tr", "td", "th", "table", "form", "body", "hr", "section", "header",
                                          "footer", "center", "label"};
    for (const char* b : kBlocks)
        if (n == b) return true;
    return false;
}

// Script scanner for the declared contract: `var NAME = value;` at the top level.
class ScriptReader {
public:
    explicit ScriptReader(std::string_view s) : text(s) {}

    void SkipBlanksAndComments() {
        while (pos < text.size()) {
            if (IsSpace(text[pos])) {
                ++pos;
            } else if (text.compare(pos, 2, "//") == 0) {
                size_t e = text.find('\n', pos);
                pos = e == std::string_view::npos ? text.size() : e + 1;
            } else if (text.compare(pos, 2, "/*") == 0) {
                size_t e = text.find("*/", pos + 2);
                pos = e == std::string_view::npos ? text.size() : e + 2;
            } else {
                break;
            }
        }
    }
    bool AtEnd() const { return pos >= text.size(); }
    char Peek() const { return pos < text.size() ? text[pos] : '\0'; }
    bool Take(char c) {
        SkipBlanksAndComments();
        if (Peek() != c) return false;
        ++pos;
        return true;
    }
    std::string Identifier() {
        SkipBlanksAndComments();
        size_t start = pos;
        while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_' ||
                                     text[pos] == '$'))
            ++pos;
        if (pos > start && std::isdigit(static_cast<unsigned char>(text[start]))) return {};
        return std::string(text.substr(start, pos - start));
    }
    // A quoted text with the usual escapes; false when it does not close.
    bool String(std::string& out) {
        SkipBlanksAndComments();
        char quote = Peek();
        if (quote != '"' && quote != '\'') return false;
        ++pos;
        out.clear();
        while (pos < text.size()) {
            char c = text[pos++];
            if (c == quote) return true;
            if (c == '\n') return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= text.size()) return false;
            char e = text[pos++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'u': {
                if (text.size() - pos < 4) return false;
                uint32_t cp = 0;
                for (int i = 0; i < 4; ++i) {
                    char h = text[pos++];
                    if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
                    cp = cp * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                                                                                                    : Lower(h) - 'a' + 10);
                }
                AppendUtf8(out, cp);
                break;
            }
            default: out += e; break;
            }
        }
        return false;
    }
    // A decimal number written as its text ("-3", "12", "2.5").
    bool Number(std::string& out) {
        SkipBlanksAndComments();
        size_t start = pos;
        if (Peek() == '-' || Peek() == '+') ++pos;
        size_t digits = pos;
        while (pos < text.size() && (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '.')) ++pos;
        if (pos == digits || pos - start > 32) {
            pos = start;
            return false;
        }
        out = std::string(text.substr(start, pos - start));
        if (out[0] == '+') out.erase(0, 1);
        return true;
    }
    // Moves past the next ';' or line end (the rest of a statement the contract does not cover).
    void SkipStatement() {
        while (pos < text.size() && text[pos] != ';' && text[pos] != '\n') ++pos;
        if (pos < text.size()) ++pos;
    }

    size_t pos = 0;

private:
    std::string_view text;
};

}  // namespace

std::string DecodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t semi = text.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string_view name = text.substr(i + 1, semi - i - 1);
        if (name == "amp") out += '&';
        else if (name == "lt") out += '<';
        else if (name == "gt") out += '>';
        else if (name == "quot") out += '"';
        else if (name == "apos" || name == "#39") out += '\'';
        else if (name == "nbsp") out += ' ';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            if (digits.empty() || *end != '\0' || digits[0] == '-' || digits[0] == '+') {
                out += '&';
                continue;
            }
            AppendUtf8(out, v > 0x10FFFF ? 0xFFFD : static_cast<uint32_t>(v));
        } else {
            out += '&';
            continue;
        }
        i = semi;
    }
    return out;
}

PageDocument PageDocument::Parse(std::string_view html) {
    if (html.size() > kMaxPageBytes) html = html.substr(0, kMaxPageBytes);
    PageDocument doc;
    std::string pendingText;
    bool inTitle = false;
    bool inLink = false;
    std::string linkText;
    int formIndex = -1;
    auto addItem = [&doc](PageItem item) {
        if (doc.items.size() < kMaxItems) doc.items.push_back(std::move(item));
    };
    auto flushText = [&] {
        std::string t = Collapse(DecodeEntities(pendingText));
        pendingText.clear();
        if (!t.empty()) addItem({PageItem::kText, std::move(t), 0, 0});
    };
    size_t p = 0;
    while (p < html.size()) {
        size_t lt = html.find('<', p);
        std::string_view chunk = html.substr(p, (lt == std::string_view::npos ? html.size() : lt) - p);
        if (inTitle) doc.title += chunk;
        else if (inLink) linkText += chunk;
        else pendingText += chunk;
        if (lt == std::string_view::npos) break;
        if (html.compare(lt, 4, "<!--") == 0) {
            size_t end = html.find("-->", lt + 4);
            p = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        if (lt + 1 < html.size() && (html[lt + 1] == '!' || html[lt + 1] == '?')) {
            size_t end = html.find('>', lt);
            p = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        if (lt + 1 >= html.size() || !(std::isalpha(static_cast<unsigned char>(html[lt + 1])) || html[lt + 1] == '/')) {
            // a lone '<' is text
            if (inTitle) doc.title += '<';
            else if (inLink) linkText += '<';
            else pendingText += '<';
            p = lt + 1;
            continue;
        }
        Tag tag;
        p = ReadTag(html, lt, tag);
        const std::string& n = tag.name;
        if (!tag.closing && (n == "script" || n == "style")) {
            size_t end = FindClosing(html, p, n);
            std::string_view body = html.substr(p, (end == std::string_view::npos ? html.size() : end) - p);
            if (n == "script") doc.ReadScript(body);
            if (end == std::string_view::npos) break;
            Tag closing;
            p = ReadTag(html, end, closing);
            continue;
        }
        if (n == "title") {
            if (!tag.closing) {
                flushText();
                doc.title.clear();
                inTitle = true;
            } else if (inTitle) {
                inTitle = false;
                doc.title = Collapse(DecodeEntities(doc.title));
            }
            continue;
        }
        if (inTitle) continue;
        if (n == "a") {
            if (!tag.closing && tag.Has("href") && !inLink) {
                flushText();
                inLink = true;
                linkText.clear();
                doc.links.push_back({tag.Attribute("href"), {}});
                if (doc.links.size() > kMaxItems) doc.links.pop_back(), inLink = false;
            } else if (tag.closing && inLink) {
                inLink = false;
                doc.links.back().text = Collapse(DecodeEntities(linkText));
                addItem({PageItem::kLink, doc.links.back().text, doc.links.size() - 1, 0});
            }
            continue;
        }
        if (n == "form") {
            flushText();
            if (!tag.closing && doc.forms.size() < kMaxItems) {
                PageForm form;
                form.action = tag.Attribute("action");
                form.post = LowerText(tag.Attribute("method")) == "post";
                doc.forms.push_back(std::move(form));
                formIndex = static_cast<int>(doc.forms.size()) - 1;
            } else if (tag.closing) {
                formIndex = -1;
            }
            continue;
        }
        if ((n == "input" || n == "button") && !tag.closing && formIndex >= 0) {
            PageForm& form = doc.forms[static_cast<size_t>(formIndex)];
            std::string type = LowerText(tag.Attribute("type"));
            if (n == "button" && type.empty()) type = "submit";
            if (type == "submit") {
                flushText();
                form.submitName = tag.Attribute("name");
                if (tag.Has("value")) form.submitLabel = tag.Attribute("value");
                addItem({PageItem::kSubmit, form.submitLabel, static_cast<size_t>(formIndex), 0});
            } else if ((type.empty() || type == "text" || type == "password" || type == "hidden" || type == "email") &&
                       form.fields.size() < kMaxItems) {
                PageField field;
                field.kind = type == "password" ? PageField::kPassword
                             : type == "hidden"  ? PageField::kHidden
                                                 : PageField::kText;
                field.name = tag.Attribute("name");
                field.value = tag.Attribute("value");
                form.fields.push_back(field);
                if (field.kind != PageField::kHidden) {
                    flushText();
                    addItem({PageItem::kField, field.value, static_cast<size_t>(formIndex), form.fields.size() - 1});
                }
            }
            continue;
        }
        if (IsBlockTag(n)) {
            if (inLink) linkText += ' ';
            else flushText();
        }
    }
    if (inTitle) doc.title = Collapse(DecodeEntities(doc.title));
    if (inLink && !doc.links.empty()) {
        doc.links.back().text = Collapse(DecodeEntities(linkText));
        addItem({PageItem::kLink, doc.links.back().text, doc.links.size() - 1, 0});
    }
    flushText();
    return doc;
}

void PageDocument::ReadScript(std::string_view script) {
    ScriptReader r(script);
    int depth = 0;
    while (true) {
        r.SkipBlanksAndComments();
        if (r.AtEnd()) return;
        char c = r.Peek();
        if (c == '{') {
            ++depth;
            ++r.pos;
            continue;
        }
        if (c == '}') {
            if (depth > 0) --depth;
            ++r.pos;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string ignored;
            if (!r.String(ignored)) r.SkipStatement();
            continue;
        }
        size_t before = r.pos;
        std::string word = r.Identifier();
        if (word.empty()) {
            r.pos = before + 1;
            continue;
        }
        if (word != "var" || depth != 0) continue;
        std::string name = r.Identifier();
        if (name.empty() || !r.Take('=')) {
            r.SkipStatement();
            continue;
        }
        Variable v;
        std::string text;
        bool ok = false;
        r.SkipBlanksAndComments();
        if (r.Peek() == '[') {
            ++r.pos;
            v.isArray = true;
            ok = true;
            if (!r.Take(']')) {
                while (true) {
                    std::string element;
                    if (!r.String(element) && !r.Number(element)) {
                        ok = false;
                        break;
                    }
                    if (v.elements.size() < kMaxArrayElements) v.elements.push_back(std::move(element));
                    if (r.Take(']')) break;
                    if (!r.Take(',')) {
                        ok = false;
                        break;
                    }
                    if (r.Take(']')) break;  // a trailing comma
                }
            }
        } else if (r.String(text) || r.Number(text)) {
            v.text = std::move(text);
            ok = true;
        }
        if (ok) {
            r.SkipBlanksAndComments();
            if (r.Peek() == ';') ++r.pos;
            if (variables.size() < kMaxVariables || variables.count(name)) variables[name] = std::move(v);
        } else {
            r.SkipStatement();
        }
    }
}

std::vector<std::string> PageDocument::Texts() const {
    std::vector<std::string> out;
    for (const PageItem& item : items)
        if (item.kind == PageItem::kText) out.push_back(item.text);
    return out;
}

std::string PageDocument::Evaluate(std::string_view expression) const {
    std::string e = Collapse(expression);
    while (!e.empty() && e.back() == ';') e.pop_back();
    if (e == "document.title") return title;
    size_t bracket = e.find('[');
    std::string name = e.substr(0, bracket);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    auto it = variables.find(name);
    if (it == variables.end()) return {};
    const Variable& v = it->second;
    if (bracket == std::string::npos) {
        if (!v.isArray) return v.text;
        std::string joined;
        for (size_t i = 0; i < v.elements.size(); ++i) joined += (i ? "," : "") + v.elements[i];
        return joined;
    }
    if (!v.isArray || e.back() != ']') return {};
    std::string digits = Collapse(e.substr(bracket + 1, e.size() - bracket - 2));
    if (digits.empty() || digits.size() > 9) return {};
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    size_t index = static_cast<size_t>(std::strtoul(digits.c_str(), nullptr, 10));
    return index < v.elements.size() ? v.elements[index] : std::string();
}

PageUrlParts SplitPageUrl(std::string_view url) {
    PageUrlParts parts;
    size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return parts;
    std::string s = LowerText(url.substr(0, scheme));
    if (s != "https" && s != "http") return parts;
    parts.https = s == "https";
    size_t hostStart = scheme + 3;
    size_t pathStart = url.find_first_of("/?#", hostStart);
    if (pathStart == std::string_view::npos) pathStart = url.size();
    std::string_view authority = url.substr(hostStart, pathStart - hostStart);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return parts;
    size_t colon = authority.rfind(':');
    parts.port = parts.https ? 443 : 80;
    std::string_view host = authority;
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5) return parts;
        int v = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return parts;
            v = v * 10 + (c - '0');
        }
        if (v < 1 || v > 65535) return parts;
        parts.port = v;
    }
    if (host.empty()) return parts;
    for (char c : host)
        if (IsSpace(c) || static_cast<unsigned char>(c) < 0x20) return parts;
    parts.host = LowerText(host);
    std::string rest(url.substr(pathStart));
    if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
    parts.pathAndQuery = rest;
    parts.ok = true;
    return parts;
}

std::string ResolvePageUrl(std::string_view base, std::string_view reference) {
    std::string ref = Collapse(reference);
    size_t hash = ref.find('#');
    if (hash != std::string::npos) ref.erase(hash);
    PageUrlParts b = SplitPageUrl(base);
    if (!b.ok) return {};
    if (ref.find("://") != std::string::npos) {
        size_t scheme = ref.find("://");
        bool plainScheme = true;
        for (size_t i = 0; i < scheme; ++i)
            if (!std::isalpha(static_cast<unsigned char>(ref[i]))) plainScheme = false;
        if (plainScheme && scheme > 0) return ref;
    }
    size_t schemeEnd = std::string_view(base).find("://");
    std::string origin(base.substr(0, schemeEnd + 3));
    size_t authorityEnd = std::string_view(base).find_first_of("/?#", schemeEnd + 3);
    origin += std::string(base.substr(schemeEnd + 3, (authorityEnd == std::string_view::npos ? base.size() : authorityEnd) -
                                                         (schemeEnd + 3)));
    if (ref.compare(0, 2, "//") == 0) return std::string(base.substr(0, schemeEnd + 1)) + ref;
    if (!ref.empty() && ref[0] == '/') return origin + ref;
    std::string path = b.pathAndQuery;
    if (ref.empty()) return origin + path;
    if (ref[0] == '?') return origin + path.substr(0, path.find('?')) + ref;
    path = path.substr(0, path.find('?'));
    path = path.substr(0, path.rfind('/') + 1);
    return origin + path + ref;
}

std::string FormEncode(std::string_view value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (char ch : value) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace kvlive
