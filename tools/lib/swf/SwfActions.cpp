#include "swf/SwfActions.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace qxtools::swf {

namespace {

struct ActionInfo {
    int code;
    const char* name;
};

// The actions by SWF name. Codes from 0x80 carry data; their forms are handled by name below.
const ActionInfo kActions[] = {
    {0x00, "End"}, {0x04, "NextFrame"}, {0x05, "PreviousFrame"}, {0x06, "Play"}, {0x07, "Stop"},
    {0x08, "ToggleQuality"}, {0x09, "StopSounds"}, {0x0A, "Add"}, {0x0B, "Subtract"}, {0x0C, "Multiply"},
    {0x0D, "Divide"}, {0x0E, "Equals"}, {0x0F, "Less"}, {0x10, "And"}, {0x11, "Or"}, {0x12, "Not"},
    {0x13, "StringEquals"}, {0x14, "StringLength"}, {0x15, "StringExtract"}, {0x17, "Pop"}, {0x18, "ToInteger"},
    {0x1C, "GetVariable"}, {0x1D, "SetVariable"}, {0x20, "SetTarget2"}, {0x21, "StringAdd"}, {0x22, "GetProperty"},
    {0x23, "SetProperty"}, {0x24, "CloneSprite"}, {0x25, "RemoveSprite"}, {0x26, "Trace"}, {0x27, "StartDrag"},
    {0x28, "EndDrag"}, {0x29, "StringLess"}, {0x2A, "Throw"}, {0x2B, "CastOp"}, {0x2C, "ImplementsOp"},
    {0x30, "RandomNumber"}, {0x31, "MBStringLength"}, {0x32, "CharToAscii"}, {0x33, "AsciiToChar"},
    {0x34, "GetTime"}, {0x35, "MBStringExtract"}, {0x36, "MBCharToAscii"}, {0x37, "MBAsciiToChar"},
    {0x3A, "Delete"}, {0x3B, "Delete2"}, {0x3C, "DefineLocal"}, {0x3D, "CallFunction"}, {0x3E, "Return"},
    {0x3F, "Modulo"}, {0x40, "NewObject"}, {0x41, "DefineLocal2"}, {0x42, "InitArray"}, {0x43, "InitObject"},
    {0x44, "TypeOf"}, {0x45, "TargetPath"}, {0x46, "Enumerate"}, {0x47, "Add2"}, {0x48, "Less2"},
    {0x49, "Equals2"}, {0x4A, "ToNumber"}, {0x4B, "ToString"}, {0x4C, "PushDuplicate"}, {0x4D, "StackSwap"},
    {0x4E, "GetMember"}, {0x4F, "SetMember"}, {0x50, "Increment"}, {0x51, "Decrement"}, {0x52, "CallMethod"},
    {0x53, "NewMethod"}, {0x54, "InstanceOf"}, {0x55, "Enumerate2"}, {0x60, "BitAnd"}, {0x61, "BitOr"},
    {0x62, "BitXor"}, {0x63, "BitLShift"}, {0x64, "BitRShift"}, {0x65, "BitURShift"}, {0x66, "StrictEquals"},
    {0x67, "Greater"}, {0x68, "StringGreater"}, {0x69, "Extends"},
    {0x81, "GotoFrame"}, {0x83, "GetURL"}, {0x87, "StoreRegister"}, {0x88, "ConstantPool"},
    {0x8A, "WaitForFrame"}, {0x8B, "SetTarget"}, {0x8C, "GoToLabel"}, {0x8D, "WaitForFrame2"},
    {0x8E, "DefineFunction2"}, {0x94, "With"}, {0x96, "Push"}, {0x99, "Jump"}, {0x9A, "GetURL2"},
    {0x9B, "DefineFunction"}, {0x9D, "If"}, {0x9E, "Call"}, {0x9F, "GotoFrame2"},
};

struct Flag {
    const char* name;
    int bit;
};

const Flag kFunction2Flags[] = {
    {"preload_this", 0x01},      {"suppress_this", 0x02},  {"preload_arguments", 0x04},
    {"suppress_arguments", 0x08}, {"preload_super", 0x10}, {"suppress_super", 0x20},
    {"preload_root", 0x40},      {"preload_parent", 0x80}, {"preload_global", 0x100},
};

int codeOf(const std::string& name) {
    for (const ActionInfo& a : kActions)
        if (name == a.name) return a.code;
    return -1;
}

struct Token {
    std::string text;
    bool quoted = false;
    bool is(const char* s) const { return !quoted && text == s; }
};

using Bytes = std::vector<std::uint8_t>;

void u8(Bytes& b, int v) { b.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
void u16(Bytes& b, int v) {
    u8(b, v);
    u8(b, v >> 8);
}
void u32(Bytes& b, std::uint32_t v) {
    u16(b, static_cast<int>(v & 0xFFFF));
    u16(b, static_cast<int>(v >> 16));
}
void zstr(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

class Assembler {
public:
    explicit Assembler(std::string* error) : m_error(error) {}

    bool run(const std::string& text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            m_line++;
            if (!line(text.substr(start, end - start))) return false;
            start = end + 1;
        }
        if (!m_blocks.empty()) return fail(m_blocks.back().line, "block without its closing }");
        for (const Fixup& f : m_fixups) {
            auto it = m_labels.find(f.label);
            if (it == m_labels.end()) return fail(f.line, "unknown label " + f.label);
            long offset = static_cast<long>(it->second) - static_cast<long>(f.next);
            if (offset < -32768 || offset > 32767) return fail(f.line, "branch to " + f.label + " is too far");
            m_out[f.pos] = static_cast<std::uint8_t>(offset & 0xFF);
            m_out[f.pos + 1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
        }
        return true;
    }

    Bytes m_out;

private:
    struct Fixup {
        std::size_t pos, next;
        std::string label;
        int line;
    };
    struct Block {
        std::size_t lengthPos, bodyStart;
        int line;
    };

    bool fail(int line, const std::string& message) {
        if (m_error) *m_error = "actions line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool fail(const std::string& message) { return fail(m_line, message); }

    bool tokenize(const std::string& text, std::vector<Token>* out) {
        for (std::size_t i = 0; i < text.size();) {
            char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
                i++;
            } else if (c == '#' || c == ';') {
                break;
            } else if (c == '(' || c == ')' || c == '{' || c == '}') {
                out->push_back(Token{std::string(1, c), false});
                i++;
            } else if (c == '"') {
                Token t;
                t.quoted = true;
                i++;
                bool closed = false;
                while (i < text.size()) {
                    char d = text[i++];
                    if (d == '"') {
                        closed = true;
                        break;
                    }
                    if (d != '\\') {
                        t.text += d;
                        continue;
                    }
                    if (i >= text.size()) return fail("unfinished escape");
                    char e = text[i++];
                    if (e == 'n') t.text += '\n';
                    else if (e == 't') t.text += '\t';
                    else if (e == 'r') t.text += '\r';
                    else if (e == 'x') {
                        if (i + 2 > text.size()) return fail("\\x needs two hex digits");
                        char* end = nullptr;
                        std::string hex = text.substr(i, 2);
                        long v = std::strtol(hex.c_str(), &end, 16);
                        if (*end) return fail("bad \\x escape");
                        t.text += static_cast<char>(v);
                        i += 2;
                    } else {
                        t.text += e;
                    }
                }
                if (!closed) return fail("unterminated string");
                out->push_back(t);
            } else {
                Token t;
                while (i < text.size() && !std::strchr(" \t\r,()\"{}#;", text[i])) t.text += text[i++];
                out->push_back(t);
            }
        }
        return true;
    }

    bool integer(const Token& t, long lo, long hi, long* out) {
        if (t.quoted || t.text.empty()) return fail("expected a number, got '" + t.text + "'");
        char* end = nullptr;
        long v = std::strtol(t.text.c_str(), &end, 0);
        if (*end) return fail("expected a number, got '" + t.text + "'");
        if (v < lo || v > hi) return fail("number " + t.text + " out of range");
        *out = v;
        return true;
    }

    bool realNumber(const std::string& text, double* out) {
        if (text == "NaN") {
            *out = std::nan("");
            return true;
        }
        if (text == "Infinity" || text == "-Infinity") {
            *out = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
            return true;
        }
        char* end = nullptr;
        *out = std::strtod(text.c_str(), &end);
        if (text.empty() || *end) return fail("bad number '" + text + "'");
        return true;
    }

    void record(int code, const Bytes& data) {
        u8(m_out, code);
        if (code >= 0x80) {
            u16(m_out, static_cast<int>(data.size()));
            m_out.insert(m_out.end(), data.begin(), data.end());
        }
    }

    bool pushItem(const Token& t, Bytes& d) {
        if (t.quoted) {
            u8(d, 0);
            zstr(d, t.text);
            return true;
        }
        const std::string& s = t.text;
        if (s == "null") return u8(d, 2), true;
        if (s == "undefined") return u8(d, 3), true;
        if (s == "true" || s == "false") {
            u8(d, 5);
            u8(d, s == "true");
            return true;
        }
        auto colon = s.find(':');
        if (colon != std::string::npos) {
            std::string kind = s.substr(0, colon), value = s.substr(colon + 1);
            Token v{value, false};
            long n = 0;
            double x = 0;
            if (kind == "r") {
                if (!integer(v, 0, 255, &n)) return false;
                u8(d, 4);
                u8(d, static_cast<int>(n));
            } else if (kind == "c") {
                if (!integer(v, 0, 255, &n)) return false;
                u8(d, 8);
                u8(d, static_cast<int>(n));
            } else if (kind == "c16") {
                if (!integer(v, 0, 65535, &n)) return false;
                u8(d, 9);
                u16(d, static_cast<int>(n));
            } else if (kind == "t") {
                if (!integer(v, 0, 65535, &n)) return false;
                u8(d, 10);
                u16(d, static_cast<int>(n));
            } else if (kind == "i") {
                if (!integer(v, -2147483648L, 2147483647L, &n)) return false;
                u8(d, 7);
                u32(d, static_cast<std::uint32_t>(n));
            } else if (kind == "f") {
                if (!realNumber(value, &x)) return false;
                float f = static_cast<float>(x);
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                u8(d, 1);
                u32(d, bits);
            } else if (kind == "d") {
                if (!realNumber(value, &x)) return false;
                std::uint64_t bits;
                std::memcpy(&bits, &x, 8);
                u8(d, 6);
                u32(d, static_cast<std::uint32_t>(bits >> 32));
                u32(d, static_cast<std::uint32_t>(bits));
            } else if (kind == "item") {
                if (!integer(v, 0, 255, &n)) return false;
                u8(d, static_cast<int>(n));
            } else {
                return fail("unknown push item '" + s + "'");
            }
            return true;
        }
        // Bare numbers: integers as 32-bit integers, others as doubles, a trailing f as a float.
        bool real = s.find_first_of(".eEIN") != std::string::npos;
        if (!real) {
            long n = 0;
            if (!integer(t, -2147483648L, 2147483647L, &n)) return false;
            u8(d, 7);
            u32(d, static_cast<std::uint32_t>(n));
            return true;
        }
        if (s.size() > 1 && s.back() == 'f') return pushItem(Token{"f:" + s.substr(0, s.size() - 1), false}, d);
        return pushItem(Token{"d:" + s, false}, d);
    }

    bool branch(int code, const std::vector<Token>& t) {
        if (t.size() != 2) return fail(t[0].text + " needs a label");
        Bytes d;
        if (!t[1].quoted && !t[1].text.empty() && t[1].text[0] == '@') {
            long n = 0;
            if (!integer(Token{t[1].text.substr(1), false}, -32768, 32767, &n)) return false;
            u16(d, static_cast<int>(n));
            record(code, d);
            return true;
        }
        u16(d, 0);
        record(code, d);
        m_fixups.push_back(Fixup{m_out.size() - 2, m_out.size(), t[1].text, m_line});
        return true;
    }

    bool defineFunction(bool function2, const std::vector<Token>& t) {
        std::size_t i = 1;
        std::string name;
        if (i < t.size() && !t[i].is("(")) name = t[i++].text;
        if (i >= t.size() || !t[i].is("(")) return fail("expected ( after the function name");
        i++;
        std::vector<std::pair<int, std::string>> params;
        while (i < t.size() && !t[i].is(")")) {
            const Token& p = t[i++];
            int reg = 0;
            std::string pname = p.text;
            if (function2 && !p.quoted && p.text.size() > 1 && p.text[0] == 'r') {
                auto colon = p.text.find(':');
                if (colon != std::string::npos) {
                    long n = 0;
                    if (!integer(Token{p.text.substr(1, colon - 1), false}, 0, 255, &n)) return false;
                    reg = static_cast<int>(n);
                    pname = p.text.substr(colon + 1);
                }
            }
            params.push_back({reg, pname});
        }
        if (i >= t.size()) return fail("expected ) after the parameters");
        i++;
        long regs = 0, flags = 0;
        for (; i < t.size() && !t[i].is("{"); i++) {
            const std::string& w = t[i].text;
            if (function2 && w.rfind("regs=", 0) == 0) {
                if (!integer(Token{w.substr(5), false}, 0, 255, &regs)) return false;
            } else if (function2 && w.rfind("flags=", 0) == 0) {
                std::string list = w.substr(6);
                if (!list.empty() && std::isdigit(static_cast<unsigned char>(list[0]))) {
                    if (!integer(Token{list, false}, 0, 65535, &flags)) return false;
                    continue;
                }
                std::size_t s = 0;
                while (s <= list.size()) {
                    std::size_t e = list.find('|', s);
                    if (e == std::string::npos) e = list.size();
                    std::string f = list.substr(s, e - s);
                    bool known = false;
                    for (const Flag& fl : kFunction2Flags)
                        if (f == fl.name) flags |= fl.bit, known = true;
                    if (!known) return fail("unknown flag " + f);
                    s = e + 1;
                }
            } else {
                return fail("unexpected '" + w + "'");
            }
        }
        if (i >= t.size() || i + 1 != t.size()) return fail("a function definition ends with {");
        Bytes d;
        zstr(d, name);
        u16(d, static_cast<int>(params.size()));
        if (function2) {
            u8(d, static_cast<int>(regs));
            u16(d, static_cast<int>(flags));
        }
        for (const auto& [reg, pname] : params) {
            if (function2) u8(d, reg);
            zstr(d, pname);
        }
        u16(d, 0);
        record(function2 ? 0x8E : 0x9B, d);
        m_blocks.push_back(Block{m_out.size() - 2, m_out.size(), m_line});
        return true;
    }

    bool line(const std::string& text) {
        std::vector<Token> t;
        if (!tokenize(text, &t)) return false;
        if (t.empty()) return true;
        const Token& head = t[0];
        if (t.size() == 1 && !head.quoted && head.text.size() > 1 && head.text.back() == ':') {
            std::string label = head.text.substr(0, head.text.size() - 1);
            if (m_labels.count(label)) return fail("label " + label + " defined twice");
            m_labels[label] = m_out.size();
            return true;
        }
        if (head.is("}")) {
            if (t.size() != 1) return fail("} stands alone");
            if (m_blocks.empty()) return fail("} without a block");
            Block b = m_blocks.back();
            m_blocks.pop_back();
            std::size_t length = m_out.size() - b.bodyStart;
            if (length > 0xFFFF) return fail("block longer than 65535 bytes");
            m_out[b.lengthPos] = static_cast<std::uint8_t>(length & 0xFF);
            m_out[b.lengthPos + 1] = static_cast<std::uint8_t>(length >> 8);
            return true;
        }
        const std::string& op = head.text;
        if (op == "bytes") {
            for (std::size_t i = 1; i < t.size(); i++) {
                long v = 0;
                if (!integer(Token{"0x" + t[i].text, false}, 0, 255, &v)) return false;
                u8(m_out, static_cast<int>(v));
            }
            return true;
        }
        int code = codeOf(op);
        if (code < 0) return fail("unknown action " + op);
        Bytes d;
        long n = 0;
        switch (code) {
        case 0x81:
            if (t.size() != 2 || !integer(t[1], 0, 65535, &n)) return fail("GotoFrame FRAME");
            u16(d, static_cast<int>(n));
            break;
        case 0x83:
            if (t.size() != 3 || !t[1].quoted || !t[2].quoted) return fail("GetURL \"url\" \"target\"");
            zstr(d, t[1].text);
            zstr(d, t[2].text);
            break;
        case 0x87:
        case 0x8D:
        case 0x9A:
            if (t.size() != 2 || !integer(t[1], 0, 255, &n)) return fail(op + " N");
            u8(d, static_cast<int>(n));
            break;
        case 0x88:
            u16(d, static_cast<int>(t.size() - 1));
            for (std::size_t i = 1; i < t.size(); i++) {
                if (!t[i].quoted) return fail("ConstantPool takes quoted strings");
                zstr(d, t[i].text);
            }
            break;
        case 0x8A: {
            long skip = 0;
            if (t.size() != 3 || !integer(t[1], 0, 65535, &n) || !integer(t[2], 0, 255, &skip))
                return fail("WaitForFrame FRAME SKIP");
            u16(d, static_cast<int>(n));
            u8(d, static_cast<int>(skip));
            break;
        }
        case 0x8B:
        case 0x8C:
            if (t.size() != 2 || !t[1].quoted) return fail(op + " \"text\"");
            zstr(d, t[1].text);
            break;
        case 0x8E:
        case 0x9B:
            return defineFunction(code == 0x8E, t);
        case 0x94:
            if (t.size() != 2 || !t[1].is("{")) return fail("With {");
            u16(d, 0);
            record(code, d);
            m_blocks.push_back(Block{m_out.size() - 2, m_out.size(), m_line});
            return true;
        case 0x96:
            for (std::size_t i = 1; i < t.size(); i++)
                if (!pushItem(t[i], d)) return false;
            break;
        case 0x99:
        case 0x9D:
            return branch(code, t);
        case 0x9F:
            if (t.size() != 2) return fail("GotoFrame2 play|stop|FLAGS");
            if (t[1].is("play")) n = 1;
            else if (t[1].is("stop")) n = 0;
            else if (!integer(t[1], 0, 255, &n)) return false;
            u8(d, static_cast<int>(n));
            break;
        default:
            if (t.size() != 1) return fail(op + " takes no operands");
            break;
        }
        record(code, d);
        return true;
    }

    std::string* m_error;
    int m_line = 0;
    std::map<std::string, std::size_t> m_labels;
    std::vector<Fixup> m_fixups;
    std::vector<Block> m_blocks;
};

// Disassembly.

std::string quote(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// True when the word reads back as itself: a bare word the tokenizer keeps whole.
bool bareWord(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F || std::strchr(",()\"{}#;:", c)) return false;
    return true;
}

struct Reader {
    const std::uint8_t* p;
    std::size_t pos, end;
    bool ok = true;
    int u8() {
        if (pos + 1 > end) return ok = false, 0;
        return p[pos++];
    }
    int u16() {
        int lo = u8();
        return lo | (u8() << 8);
    }
    std::uint32_t u32() {
        std::uint32_t lo = static_cast<std::uint32_t>(u16());
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::string str() {
        std::size_t s = pos;
        while (pos < end && p[pos]) pos++;
        if (pos >= end) return ok = false, std::string();
        std::string r(reinterpret_cast<const char*>(p) + s, pos - s);
        pos++;
        return r;
    }
};

std::string number(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

class Disassembler {
public:
    explicit Disassembler(const Bytes& b) : m_b(b) {}

    std::string run() {
        // Pass 1: record starts and branch targets.
        std::size_t pc = 0;
        while (pc < m_b.size()) {
            m_starts.insert(pc);
            int code = m_b[pc];
            if (code < 0x80) {
                pc++;
                continue;
            }
            if (pc + 3 > m_b.size()) break;
            std::size_t next = pc + 3 + (m_b[pc + 1] | (m_b[pc + 2] << 8));
            if (next > m_b.size()) break;
            if ((code == 0x99 || code == 0x9D) && next - pc == 5) {
                long target = static_cast<long>(next) + static_cast<std::int16_t>(m_b[pc + 3] | (m_b[pc + 4] << 8));
                if (target >= 0 && static_cast<std::size_t>(target) <= m_b.size()) m_targets.insert(target);
            }
            pc = next;
        }
        m_starts.insert(m_b.size());
        for (long t : m_targets)
            if (!m_starts.count(static_cast<std::size_t>(t))) m_badTargets.insert(t);

        pc = 0;
        while (pc < m_b.size()) {
            closeBlocks(pc);
            label(pc);
            pc = action(pc);
        }
        closeBlocks(pc);
        label(pc);
        return m_out;
    }

private:
    void emit(const std::string& line) { m_out += std::string(m_ends.size() * 2, ' ') + line + "\n"; }

    void label(std::size_t pc) {
        if (m_targets.count(static_cast<long>(pc)) && !m_badTargets.count(static_cast<long>(pc)))
            m_out += "L" + std::to_string(pc) + ":\n";
    }

    void closeBlocks(std::size_t pc) {
        while (!m_ends.empty() && m_ends.back() == pc) {
            m_ends.pop_back();
            emit("}");
        }
    }

    std::size_t raw(std::size_t from, std::size_t to) {
        std::string line = "bytes";
        for (std::size_t i = from; i < to; i++) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", m_b[i]);
            line += hex;
        }
        emit(line);
        return to;
    }

    // A block may open when its end falls on a record start inside every open block.
    bool blockFits(std::size_t end) const {
        if (!m_starts.count(end)) return false;
        return m_ends.empty() || end <= m_ends.back();
    }

    std::size_t action(std::size_t pc) {
        int code = m_b[pc];
        const char* name = actionName(code);
        if (code < 0x80) {
            if (!name) return raw(pc, pc + 1);
            emit(name);
            return pc + 1;
        }
        if (pc + 3 > m_b.size()) return raw(pc, m_b.size());
        std::size_t length = m_b[pc + 1] | (m_b[pc + 2] << 8);
        std::size_t next = pc + 3 + length;
        if (next > m_b.size()) return raw(pc, m_b.size());
        // Raw form for records whose end lies inside an open block's end... or past it.
        if (!m_ends.empty() && next > m_ends.back()) return raw(pc, next);
        if (!name) return raw(pc, next);
        Reader r{m_b.data(), pc + 3, next};
        std::string line = name;
        switch (code) {
        case 0x81:
            line += " " + std::to_string(r.u16());
            break;
        case 0x83: {
            std::string url = r.str(), target = r.str();
            line += " " + quote(url) + " " + quote(target);
            break;
        }
        case 0x87:
        case 0x8D:
        case 0x9A:
            line += " " + std::to_string(r.u8());
            break;
        case 0x88: {
            int count = r.u16();
            for (int i = 0; i < count && r.ok; i++) line += " " + quote(r.str());
            break;
        }
        case 0x8A: {
            int frame = r.u16();
            line += " " + std::to_string(frame) + " " + std::to_string(r.u8());
            break;
        }
        case 0x8B:
        case 0x8C:
            line += " " + quote(r.str());
            break;
        case 0x8E:
        case 0x9B:
            return function(pc, next, code == 0x8E);
        case 0x94: {
            std::size_t end = next + r.u16();
            if (!r.ok || r.pos != next || !blockFits(end)) return raw(pc, next);
            emit("With {");
            m_ends.push_back(end);
            return next;
        }
        case 0x96:
            while (r.ok && r.pos < next) line += " " + pushItem(r);
            break;
        case 0x99:
        case 0x9D: {
            long target = static_cast<long>(next) + static_cast<std::int16_t>(r.u16());
            if (!r.ok || r.pos != next) return raw(pc, next);
            if (m_targets.count(target) && !m_badTargets.count(target))
                line += " L" + std::to_string(target);
            else
                line += " @" + std::to_string(target - static_cast<long>(next));
            break;
        }
        case 0x9F: {
            int flags = r.u8();
            line += flags == 1 ? std::string(" play") : flags == 0 ? std::string(" stop") : " " + std::to_string(flags);
            break;
        }
        default:
            break;
        }
        if (!r.ok || r.pos != next) return raw(pc, next);
        emit(line);
        return next;
    }

    std::string pushItem(Reader& r) {
        int type = r.u8();
        switch (type) {
        case 0: return quote(r.str());
        case 1: {
            std::uint32_t bits = r.u32();
            float f;
            std::memcpy(&f, &bits, 4);
            if (std::isnan(f)) r.ok = false;
            return "f:" + number("%.9g", f);
        }
        case 2: return "null";
        case 3: return "undefined";
        case 4: return "r:" + std::to_string(r.u8());
        case 5: {
            int v = r.u8();
            if (v > 1) r.ok = false;
            return v ? "true" : "false";
        }
        case 6: {
            std::uint64_t hi = r.u32();
            std::uint64_t bits = (hi << 32) | r.u32();
            double d;
            std::memcpy(&d, &bits, 8);
            if (std::isnan(d)) r.ok = false;
            return "d:" + number("%.17g", d);
        }
        case 7: return std::to_string(static_cast<std::int32_t>(r.u32()));
        case 8: return "c:" + std::to_string(r.u8());
        case 9: return "c16:" + std::to_string(r.u16());
        default:
            // Table references (10) need the running buffer's table to be read; unknown types
            // push nothing.
            if (type == 10) r.ok = false;
            return "item:" + std::to_string(type);
        }
    }

    std::size_t function(std::size_t pc, std::size_t next, bool function2) {
        Reader r{m_b.data(), pc + 3, next};
        std::string name = r.str();
        int count = r.u16();
        int regs = 0, flags = 0;
        if (function2) {
            regs = r.u8();
            flags = r.u16();
        }
        std::string params;
        for (int i = 0; i < count && r.ok; i++) {
            int reg = function2 ? r.u8() : 0;
            std::string p = r.str();
            if (!params.empty()) params += ", ";
            if (reg && bareWord(p))
                params += "r" + std::to_string(reg) + ":" + p;
            else if (reg)
                r.ok = false;
            else
                params += bareWord(p) && p[0] != 'r' ? p : quote(p);
        }
        std::size_t end = next + r.u16();
        if (!r.ok || r.pos != next || !blockFits(end)) return raw(pc, next);
        std::string line = function2 ? "DefineFunction2 " : "DefineFunction ";
        line += quote(name) + " (" + params + ")";
        if (function2) line += " regs=" + std::to_string(regs) + " flags=" + std::to_string(flags);
        emit(line + " {");
        m_ends.push_back(end);
        return next;
    }

    const Bytes& m_b;
    std::string m_out;
    std::set<std::size_t> m_starts;
    std::set<long> m_targets, m_badTargets;
    std::vector<std::size_t> m_ends;
};

} // namespace

const char* actionName(int code) {
    for (const ActionInfo& a : kActions)
        if (a.code == code) return a.name;
    return nullptr;
}

bool assembleActions(const std::string& text, std::vector<std::uint8_t>* out, std::string* error) {
    Assembler a(error);
    if (!a.run(text)) return false;
    out->insert(out->end(), a.m_out.begin(), a.m_out.end());
    return true;
}

std::string disassembleActions(const std::vector<std::uint8_t>& bytes) { return Disassembler(bytes).run(); }

} // namespace qxtools::swf
