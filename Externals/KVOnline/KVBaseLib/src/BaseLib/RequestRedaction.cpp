/*
 * Masks secret values in one pass from left to right, copying everything else as it stands. At
 * each position it either copies one character or reads a whole name; a secret name is then
 * matched against the "=", quoted JSON and header forms in turn. Each branch moves the index past
 * what it has written, so the loop ends and masked values are not scanned again. For example,
 * "user=bob&p=abc#x" becomes "user=bob&p=***#x".
 */
#include "BaseLib/RequestRedaction.h"

#include <cctype>

namespace KVBaseLib {

namespace {

constexpr std::string_view kMask = "***";
// Entries must be lower case, because the comparison folds only the name it is given.
constexpr std::string_view kSecretNames[] = {"password", "pass", "p", "new_password", "access_token", "nonce", "data"};

bool IsNameChar(char c) {
    // std::isalnum is undefined for negative values other than EOF, which bytes above 127 would be
    // where char is signed.
    unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '[' || c == ']';
}

// Where a name=value value ends.
bool EndsPlainValue(char c) { return c == '&' || c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '#' || c == ';'; }

}  // namespace

bool IsSecretParameterName(std::string_view name) {
    for (std::string_view secret : kSecretNames) {
        // Equal lengths keep secret[i] in range and stop "pass" from matching the start of
        // "password".
        if (secret.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == secret[i];
        if (same) return true;
    }
    return false;
}

std::string RedactRequestText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // A name starts where the previous character is not part of a name.
        bool quoted = text[i] == '"';
        size_t nameStart = quoted ? i + 1 : i;
        if ((i > 0 && IsNameChar(text[i - 1]) && !quoted) || (!quoted && !IsNameChar(text[i]))) {
            out.push_back(text[i++]);
            continue;
        }
        size_t nameEnd = nameStart;
        while (nameEnd < n && IsNameChar(text[nameEnd])) ++nameEnd;
        std::string_view name = text.substr(nameStart, nameEnd - nameStart);
        // A closing quote also arrives here, with an empty name: nameEnd is then at least i + 1,
        // so the quote is copied and the loop still advances.
        if (name.empty() || !IsSecretParameterName(name)) {
            out.append(text.substr(i, nameEnd - i));
            i = nameEnd;
            continue;
        }
        if (nameEnd < n && text[nameEnd] == '=') {
            // name=value
            size_t valueEnd = nameEnd + 1;
            while (valueEnd < n && !EndsPlainValue(text[valueEnd])) ++valueEnd;
            out.append(text.substr(i, nameEnd + 1 - i));
            // An empty value gets no mask, so "p=&x=1" stays unchanged.
            if (valueEnd > nameEnd + 1) out.append(kMask);
            i = valueEnd;
            continue;
        }
        if (quoted && nameEnd < n && text[nameEnd] == '"') {
            // "name" : value, with the value quoted or bare
            size_t colon = nameEnd + 1;
            while (colon < n && (text[colon] == ' ' || text[colon] == '\t')) ++colon;
            // Without a colon the quoted word is no key, and it falls through to the plain copy at
            // the end.
            if (colon < n && text[colon] == ':') {
                size_t valueStart = colon + 1;
                while (valueStart < n && (text[valueStart] == ' ' || text[valueStart] == '\t')) ++valueStart;
                size_t valueEnd = valueStart;
                if (valueStart < n && text[valueStart] == '"') {
                    valueEnd = valueStart + 1;
                    while (valueEnd < n && text[valueEnd] != '"') {
                        // Skips the character after a backslash, so an escaped quote does not end
                        // the value early. The bound keeps a trailing backslash from moving
                        // valueEnd past n.
                        if (text[valueEnd] == '\\' && valueEnd + 1 < n) ++valueEnd;
                        ++valueEnd;
                    }
                    // Steps over the closing quote. If the text was cut off inside the value,
                    // everything left is masked and the output still gets a closing quote.
                    if (valueEnd < n) ++valueEnd;
                    out.append(text.substr(i, valueStart - i));
                    out.push_back('"');
                    out.append(kMask);
                    out.push_back('"');
                } else {
                    while (valueEnd < n && text[valueEnd] != ',' && text[valueEnd] != '}' && text[valueEnd] != '\r' &&
                           text[valueEnd] != '\n')
                        ++valueEnd;
                    out.append(text.substr(i, valueStart - i));
                    // A bare number is masked without quotes: "p": 12} becomes "p": ***}.
                    if (valueEnd > valueStart) out.append(kMask);
                }
                i = valueEnd;
                continue;
            }
        }
        if (!quoted && nameEnd < n && text[nameEnd] == ':') {
            // a header line "Name: value" up to the line's end
            size_t valueEnd = nameEnd + 1;
            while (valueEnd < n && text[valueEnd] != '\r' && text[valueEnd] != '\n') ++valueEnd;
            out.append(text.substr(i, nameEnd + 1 - i));
            // The value includes the blanks after the colon, so one space is put back: both
            // "nonce:abc" and "nonce:  abc" become "nonce: ***".
            if (valueEnd > nameEnd + 1) {
                out.push_back(' ');
                out.append(kMask);
            }
            i = valueEnd;
            continue;
        }
        // A secret name with no value after it is copied unchanged.
        out.append(text.substr(i, nameEnd - i));
        i = nameEnd;
    }
    return out;
}

}  // namespace KVBaseLib
