/*
 * Finds which uniforms and attributes a pair of GLSL stages uses, working on the text alone with
 * no GL context. Each stage goes through preprocessGlsl, which drops comments and inactive
 * conditional branches, then through scanStage, which collects declarations and counts
 * identifiers. reflectGlslProgram needs both stages scanned before it decides anything, because a
 * uniform declared in one stage may be mentioned only in the other. The same tokenizer serves #if
 * lines and shader code, so a change to its token rules affects both. Errors travel up as false
 * with a reason in the error string.
 */
#include "scene/GlslReflect.h"

#include "ToolSupport.h"

#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace qxtools::scene {

namespace {

// Comments become blanks; line breaks are kept so directives stay on their lines.
std::string stripComments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            i += 2;
            while (i < s.size() && s.compare(i, 2, "*/") != 0) {
                if (s[i] == '\n') out += '\n';
                ++i;
            }
            i = i + 2 <= s.size() ? i + 2 : s.size();
            out += ' ';
        } else {
            out += s[i++];
        }
    }
    return out;
}

// Splits text into identifiers, numbers, the pairs || and &&, and single characters for everything
// else. Tokens are never empty, so callers may read t[0] without a check. "tint[4];" becomes
// "tint", "[", "4", "]", ";".
std::vector<std::string> tokenize(const std::string& s) {
    std::vector<std::string> tokens;
    for (size_t i = 0; i < s.size();) {
        // The cast matters: the ctype functions are undefined for negative char values, which
        // bytes above 127 can give.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
            tokens.push_back(s.substr(i, j - i));
            i = j;
        } else if (std::isdigit(c)) {
            // Letters and dots stay in the number, so "1.0e5" is one token and its "e5" is not
            // counted as an identifier.
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            tokens.push_back(s.substr(i, j - i));
            i = j;
        } else if ((c == '|' || c == '&') && i + 1 < s.size() && s[i + 1] == static_cast<char>(c)) {
            tokens.push_back(s.substr(i, 2));
            i += 2;
        } else {
            tokens.push_back(std::string(1, static_cast<char>(c)));
            ++i;
        }
    }
    return tokens;
}

// #if expressions: terms "defined(X)", "defined X", "!term", integer literals, joined by || and
// && (evaluated left to right).
bool evaluate(const std::vector<std::string>& t, const std::set<std::string>& macros, bool& value, std::string* error) {
    // The cursor i is shared with the term lambda, which moves it past each operand it reads.
    size_t i = 0;
    auto term = [&](bool& out) -> bool {
        bool negate = false;
        while (i < t.size() && t[i] == "!") {
            // Each further ! flips the flag, so "!!defined(X)" equals "defined(X)".
            negate = !negate;
            ++i;
        }
        if (i >= t.size()) return fail(error, "incomplete #if expression");
        if (t[i] == "defined") {
            ++i;
            const bool paren = i < t.size() && t[i] == "(";
            if (paren) ++i;
            if (i >= t.size()) return fail(error, "incomplete #if expression");
            out = macros.count(t[i++]) != 0;
            if (paren) {
                if (i >= t.size() || t[i] != ")") return fail(error, "missing ) in #if expression");
                ++i;
            }
        } else if (std::isdigit(static_cast<unsigned char>(t[i][0]))) {
            out = std::stol(t[i++]) != 0;
        } else {
            // Macro values are not kept, so a bare macro name cannot be evaluated and is an error.
            return fail(error, "unsupported #if expression");
        }
        if (negate) out = !out;
        return true;
    };
    if (!term(value)) return false;
    while (i < t.size()) {
        const std::string op = t[i++];
        bool rhs = false;
        // The right operand is parsed before the values are combined, even when the left one
        // already settles the result, so that its tokens are consumed. There is no precedence: "0
        // && 1 || 1" is taken as (0 && 1) || 1.
        if ((op != "||" && op != "&&") || !term(rhs)) return fail(error, "unsupported #if expression");
        value = op == "||" ? (value || rhs) : (value && rhs);
    }
    return true;
}

// Maps GLSL type names to value type codes. Booleans share the codes of the integer types of the
// same width.
const std::map<std::string, uint8_t>& valueTypes() {
    static const std::map<std::string, uint8_t> types = {
        {"float", 5},      {"vec2", 6},         {"vec3", 7},  {"vec4", 8},  {"int", 1},   {"bool", 1},
        {"ivec2", 2},      {"bvec2", 2},        {"ivec3", 3}, {"bvec3", 3}, {"ivec4", 4}, {"bvec4", 4},
        {"mat2", 9},       {"mat3", 10},        {"mat4", 11}, {"sampler2D", 12}, {"sampler3D", 13},
        {"samplerCube", 14}, {"sampler2DRect", 15}};
    return types;
}

bool isPrecision(const std::string& t) { return t == "lowp" || t == "mediump" || t == "highp"; }

// One declared name; a list such as "uniform vec4 a, b[2];" gives two of these.
struct Declaration {
    std::string name;
    uint8_t valueType = 255;
    uint32_t arraySize = 1;
    bool isArray = false;
};

// uniform / attribute declarations of one preprocessed stage, and how often each identifier occurs.
bool scanStage(const std::string& text, std::vector<Declaration>& uniforms, std::vector<Declaration>& attributes,
               std::map<std::string, int>& occurrences, std::string* error) {
    const std::vector<std::string> tokens = tokenize(text);
    // The counts include the declarations themselves; reflectGlslProgram subtracts those later.
    for (const std::string& t : tokens)
        if (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_') ++occurrences[t];
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool uniform = tokens[i] == "uniform";
        if (!uniform && tokens[i] != "attribute") continue;
        size_t j = i + 1;
        if (j < tokens.size() && isPrecision(tokens[j])) ++j;
        if (j >= tokens.size()) return fail(error, "incomplete declaration");
        const std::string type = tokens[j++];
        const auto known = valueTypes().find(type);
        // A type outside the table gets 255 and does not stop the scan.
        const uint8_t valueType = known == valueTypes().end() ? 255 : known->second;
        while (true) {
            if (j >= tokens.size()) return fail(error, "incomplete declaration of a " + type);
            Declaration d;
            d.name = tokens[j++];
            d.valueType = valueType;
            if (j < tokens.size() && tokens[j] == "[") {
                // j stands on "[", so the size is at j + 1 and the closing bracket at j + 2.
                // Macros are not expanded, which is why only a literal number is accepted.
                if (j + 2 >= tokens.size() || tokens[j + 2] != "]" ||
                    !std::isdigit(static_cast<unsigned char>(tokens[j + 1][0])))
                    return fail(error, "array size of " + d.name + " must be a number");
                d.arraySize = static_cast<uint32_t>(std::stoul(tokens[j + 1]));
                d.isArray = true;
                j += 3;
            }
            (uniform ? uniforms : attributes).push_back(d);
            if (j < tokens.size() && tokens[j] == ",") {
                ++j;
                continue;
            }
            if (j >= tokens.size() || tokens[j] != ";") return fail(error, "expected ; after " + d.name);
            break;
        }
        // Resumes at the semicolon, which the loop's own increment then steps over.
        i = j;
    }
    return true;
}

} // namespace

std::vector<std::string> defaultGlslMacros() { return {"GL_ES", "ZORVIK_OPENGLES_1_1", "ZORVIK_OPENGLES_2"}; }

bool preprocessGlsl(const std::string& defines, const std::string& source, std::string& out, std::string* error) {
    std::set<std::string> macros;
    for (const std::string& m : defaultGlslMacros()) macros.insert(m);
    // One open conditional: parentActive is whether the surrounding text is kept, active whether
    // the current branch is, and taken whether a branch has already been chosen, which bars later
    // #elif and #else branches.
    struct Level {
        bool parentActive;
        bool active;
        bool taken;
    };
    std::vector<Level> stack;
    auto active = [&] { return stack.empty() || stack.back().active; };

    // The line break between the two parts keeps the last define from merging with the first
    // source line.
    std::istringstream lines(stripComments(defines + "\n" + source));
    std::string line;
    out.clear();
    while (std::getline(lines, line)) {
        size_t p = line.find_first_not_of(" \t\r");
        if (p == std::string::npos || line[p] != '#') {
            if (active()) out += line + "\n";
            continue;
        }
        const std::vector<std::string> t = tokenize(line.substr(p + 1));
        const std::string directive = t.empty() ? std::string() : t[0];
        const std::vector<std::string> rest(t.empty() ? t.end() : t.begin() + 1, t.end());
        // Conditional directives are handled even in skipped text, because nested #if and #endif
        // lines must still pair up. The activity test comes only after them.
        if (directive == "ifdef" || directive == "ifndef" || directive == "if") {
            bool value = false;
            if (directive == "if") {
                if (!evaluate(rest, macros, value, error)) return false;
            } else {
                if (rest.empty()) return fail(error, "#" + directive + " without a name");
                value = macros.count(rest[0]) != 0;
                if (directive == "ifndef") value = !value;
            }
            const bool parent = active();
            stack.push_back({parent, parent && value, value});
        } else if (directive == "elif") {
            if (stack.empty()) return fail(error, "#elif without #if");
            bool value = false;
            if (!evaluate(rest, macros, value, error)) return false;
            Level& level = stack.back();
            level.active = level.parentActive && !level.taken && value;
            level.taken = level.taken || value;
        } else if (directive == "else") {
            if (stack.empty()) return fail(error, "#else without #if");
            Level& level = stack.back();
            level.active = level.parentActive && !level.taken;
            level.taken = true;
        } else if (directive == "endif") {
            if (stack.empty()) return fail(error, "#endif without #if");
            stack.pop_back();
        } else if (!active()) {
            continue;
        } else if (directive == "define") {
            if (rest.empty()) return fail(error, "#define without a name");
            // Only the name is recorded; the value is dropped and never substituted into the text.
            macros.insert(rest[0]);
        } else if (directive == "undef") {
            if (!rest.empty()) macros.erase(rest[0]);
        } else {
            // Other directives, such as #extension or #precision-like lines, stay in the output.
            out += line + "\n";
        }
    }
    if (!stack.empty()) return fail(error, "#if without #endif");
    return true;
}

bool reflectGlslProgram(const std::string& vertexDefines, const std::string& vertexSource,
                        const std::string& fragmentDefines, const std::string& fragmentSource, GlslInterface& out,
                        std::string* error) {
    out = GlslInterface();
    std::string texts[2];
    if (!preprocessGlsl(vertexDefines, vertexSource, texts[0], error)) return false;
    if (!preprocessGlsl(fragmentDefines, fragmentSource, texts[1], error)) return false;

    std::vector<Declaration> uniforms[2], attributes[2];
    std::map<std::string, int> occurrences[2];
    for (int s = 0; s < 2; ++s)
        if (!scanStage(texts[s], uniforms[s], attributes[s], occurrences[s], error)) return false;

    // A name is used when it occurs more often than it is declared.
    auto used = [&](const std::string& name, bool bothStages) {
        // For a uniform declared in both stages and read once in the fragment stage, three
        // occurrences minus two declarations leave 1, so it is used.
        int count = occurrences[0][name] + (bothStages ? occurrences[1][name] : 0);
        for (int s = 0; s < (bothStages ? 2 : 1); ++s) {
            for (const Declaration& d : uniforms[s]) count -= d.name == name;
            for (const Declaration& d : attributes[s]) count -= d.name == name;
        }
        return count > 0;
    };

    std::set<std::string> seen;
    for (int s = 0; s < 2; ++s)
        for (const Declaration& d : uniforms[s]) {
            // The name is recorded before the use test, so a second declaration in the fragment
            // stage adds no duplicate.
            if (!seen.insert(d.name).second || !used(d.name, true)) continue;
            out.uniforms.push_back({d.isArray ? d.name + "[0]" : d.name, d.valueType, d.arraySize});
        }
    // Attributes exist only in the vertex stage, so mentions in the fragment stage do not count
    // for them.
    for (const Declaration& d : attributes[0])
        if (used(d.name, false)) out.attributes.push_back(d.name);
    if (!attributes[1].empty()) return fail(error, "attribute declared in the fragment stage");
    return true;
}

} // namespace qxtools::scene
