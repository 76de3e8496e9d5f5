#include "swf/SwfAbc.h"

#include <cstring>

namespace qxtools::swf {

namespace {

class AbcWriter {
public:
    void u8(unsigned v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void var(std::uint32_t v) {
        do {
            std::uint8_t b = v & 0x7F;
            v >>= 7;
            if (v) b |= 0x80;
            u8(b);
        } while (v);
    }
    void d64(double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; i++) u8(static_cast<unsigned>(bits >> (8 * i)) & 0xFF);
    }
    void string(const std::string& s) {
        var(static_cast<std::uint32_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    }
    void traits(const std::vector<AbcTrait>& list) {
        var(static_cast<std::uint32_t>(list.size()));
        for (const AbcTrait& t : list) {
            var(t.name);
            u8((t.kind & 0x0F) | (t.attributes << 4));
            if (t.kind == ABC_SLOT || t.kind == ABC_CONST) {
                var(t.slotId);
                var(t.typeName);
                var(t.valueIndex);
                if (t.valueIndex) u8(t.valueKind);
            } else {
                var(t.slotId);
                var(t.index);
            }
            if (t.attributes & 4) {
                var(static_cast<std::uint32_t>(t.metadata.size()));
                for (std::uint32_t m : t.metadata) var(m);
            }
        }
    }
    std::vector<std::uint8_t> m_bytes;
};

std::uint32_t poolCount(const AbcFile& f, AbcFile::Pool pool, std::size_t size) {
    if (f.poolCounts[pool] >= 0) return static_cast<std::uint32_t>(f.poolCounts[pool]);
    return size ? static_cast<std::uint32_t>(size + 1) : 0;
}

std::vector<std::uint8_t> op(std::uint8_t code, std::initializer_list<std::uint32_t> operands = {}) {
    AbcWriter w;
    w.u8(code);
    for (std::uint32_t v : operands) w.var(v);
    return w.m_bytes;
}

} // namespace

std::uint32_t AbcFile::string(const std::string& text) {
    for (std::size_t i = 0; i < strings.size(); i++)
        if (strings[i] == text) return static_cast<std::uint32_t>(i + 1);
    strings.push_back(text);
    return static_cast<std::uint32_t>(strings.size());
}

std::uint32_t AbcFile::qname(const std::string& name, const std::string& package) {
    const std::uint32_t packageName = string(package);
    std::uint32_t ns = 0;
    for (std::size_t i = 0; i < namespaces.size() && !ns; i++)
        if (namespaces[i].first == 0x16 && namespaces[i].second == packageName) ns = static_cast<std::uint32_t>(i + 1);
    if (!ns) {
        namespaces.push_back({0x16, packageName});
        ns = static_cast<std::uint32_t>(namespaces.size());
    }
    const std::uint32_t nameIndex = string(name);
    for (std::size_t i = 0; i < multinames.size(); i++)
        if (multinames[i].kind == 0x07 && multinames[i].ns == ns && multinames[i].name == nameIndex)
            return static_cast<std::uint32_t>(i + 1);
    multinames.push_back(AbcMultiname{0x07, ns, nameIndex, 0});
    return static_cast<std::uint32_t>(multinames.size());
}

std::uint32_t AbcFile::method(const std::vector<std::uint8_t>& code, std::uint32_t localCount) {
    methods.push_back(AbcMethod{});
    const std::uint32_t index = static_cast<std::uint32_t>(methods.size() - 1);
    AbcBody body;
    body.method = index;
    body.localCount = localCount;
    body.code = code;
    bodies.push_back(body);
    return index;
}

std::vector<std::uint8_t> AbcFile::build() const {
    AbcWriter w;
    w.u16(minor);
    w.u16(major);
    w.var(poolCount(*this, INTS, ints.size()));
    for (std::int32_t v : ints) w.var(static_cast<std::uint32_t>(v));
    w.var(poolCount(*this, UINTS, uints.size()));
    for (std::uint32_t v : uints) w.var(v);
    w.var(poolCount(*this, DOUBLES, doubles.size()));
    for (double d : doubles) w.d64(d);
    w.var(poolCount(*this, STRINGS, strings.size()));
    for (const std::string& s : strings) w.string(s);
    w.var(poolCount(*this, NAMESPACES, namespaces.size()));
    for (const auto& [kind, name] : namespaces) {
        w.u8(kind);
        w.var(name);
    }
    w.var(poolCount(*this, NS_SETS, nsSets.size()));
    for (const auto& set : nsSets) {
        w.var(static_cast<std::uint32_t>(set.size()));
        for (std::uint32_t ns : set) w.var(ns);
    }
    w.var(poolCount(*this, MULTINAMES, multinames.size()));
    for (const AbcMultiname& m : multinames) {
        w.u8(m.kind);
        switch (m.kind) {
        case 0x07:
        case 0x0D:
            w.var(m.ns);
            w.var(m.name);
            break;
        case 0x0F:
        case 0x10: w.var(m.name); break;
        case 0x09:
        case 0x0E:
            w.var(m.name);
            w.var(m.nsSet);
            break;
        case 0x1B:
        case 0x1C: w.var(m.nsSet); break;
        default: break;
        }
    }
    w.var(static_cast<std::uint32_t>(methods.size()));
    for (const AbcMethod& m : methods) {
        w.var(static_cast<std::uint32_t>(m.paramTypes.size()));
        w.var(m.returnType);
        for (std::uint32_t t : m.paramTypes) w.var(t);
        w.var(m.name);
        w.u8(m.flags);
        if (m.flags & 0x08) {
            w.var(static_cast<std::uint32_t>(m.options.size()));
            for (const auto& [value, kind] : m.options) {
                w.var(value);
                w.u8(kind);
            }
        }
        if (m.flags & 0x80)
            for (std::uint32_t n : m.paramNames) w.var(n);
    }
    w.var(static_cast<std::uint32_t>(metadata.size()));
    for (const AbcMetadata& m : metadata) {
        w.var(m.name);
        w.var(static_cast<std::uint32_t>(m.items.size()));
        for (const auto& [key, value] : m.items) {
            w.var(key);
            w.var(value);
        }
    }
    w.var(static_cast<std::uint32_t>(instances.size()));
    for (const AbcInstance& i : instances) {
        w.var(i.name);
        w.var(i.superName);
        w.u8(i.flags);
        if (i.flags & 8) w.var(i.protectedNs);
        w.var(static_cast<std::uint32_t>(i.interfaces.size()));
        for (std::uint32_t k : i.interfaces) w.var(k);
        w.var(i.iinit);
        w.traits(i.traits);
    }
    for (const AbcClass& c : classes) {
        w.var(c.cinit);
        w.traits(c.traits);
    }
    w.var(static_cast<std::uint32_t>(scripts.size()));
    for (const AbcScript& s : scripts) {
        w.var(s.init);
        w.traits(s.traits);
    }
    w.var(static_cast<std::uint32_t>(bodies.size()));
    for (const AbcBody& b : bodies) {
        w.var(b.method);
        w.var(b.maxStack);
        w.var(b.localCount);
        w.var(b.initScopeDepth);
        w.var(b.maxScopeDepth);
        w.var(static_cast<std::uint32_t>(b.code.size()));
        w.m_bytes.insert(w.m_bytes.end(), b.code.begin(), b.code.end());
        w.var(static_cast<std::uint32_t>(b.exceptions.size()));
        for (const auto& e : b.exceptions)
            for (std::uint32_t v : e) w.var(v);
        w.traits(b.traits);
    }
    return w.m_bytes;
}

namespace abc {
std::vector<std::uint8_t> getlocal(int n) { return op(static_cast<std::uint8_t>(0xD0 + (n & 3))); }
std::vector<std::uint8_t> pushscope() { return op(0x30); }
std::vector<std::uint8_t> pushbyte(int value) { return {0x24, static_cast<std::uint8_t>(value & 0xFF)}; }
std::vector<std::uint8_t> pushstring(std::uint32_t string) { return op(0x2C, {string}); }
std::vector<std::uint8_t> pushint(std::uint32_t index) { return op(0x2D, {index}); }
std::vector<std::uint8_t> pushdouble(std::uint32_t index) { return op(0x2F, {index}); }
std::vector<std::uint8_t> returnvoid() { return op(0x47); }
std::vector<std::uint8_t> constructsuper(std::uint32_t args) { return op(0x49, {args}); }
std::vector<std::uint8_t> callpropvoid(std::uint32_t multiname, std::uint32_t args) {
    return op(0x4F, {multiname, args});
}
std::vector<std::uint8_t> findpropstrict(std::uint32_t multiname) { return op(0x5D, {multiname}); }
std::vector<std::uint8_t> findproperty(std::uint32_t multiname) { return op(0x5E, {multiname}); }
std::vector<std::uint8_t> getlex(std::uint32_t multiname) { return op(0x60, {multiname}); }
std::vector<std::uint8_t> getproperty(std::uint32_t multiname) { return op(0x66, {multiname}); }
std::vector<std::uint8_t> initproperty(std::uint32_t multiname) { return op(0x68, {multiname}); }
std::vector<std::uint8_t> code(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace abc

AbcFile traceClassBlock(const std::string& text) {
    using namespace abc;
    AbcFile f;
    const std::uint32_t trace = f.qname("trace");
    const std::uint32_t main = f.qname("Main", "game");
    const std::uint32_t object = f.qname("Object");
    const std::uint32_t said = f.string(text);
    const std::uint32_t iinit = f.method(code({getlocal(0), pushscope(), findpropstrict(trace), pushstring(said),
                                               callpropvoid(trace, 1), returnvoid()}));
    const std::uint32_t cinit = f.method(code({returnvoid()}));
    AbcInstance inst;
    inst.name = main;
    inst.superName = object;
    inst.iinit = iinit;
    AbcTrait slot;
    slot.name = f.qname("count");
    slot.kind = ABC_SLOT;
    inst.traits.push_back(slot);
    f.instances.push_back(inst);
    f.classes.push_back(AbcClass{cinit, {}});
    const std::uint32_t sinit = f.method(code({getlocal(0), pushscope(), returnvoid()}));
    AbcTrait cls;
    cls.name = main;
    cls.kind = ABC_CLASS;
    cls.index = 0;
    f.scripts.push_back(AbcScript{sinit, {cls}});
    return f;
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> abcSeeds() {
    using namespace abc;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    const AbcFile trace = traceClassBlock("hello");
    const std::vector<std::uint8_t> whole = trace.build();
    out.push_back({"trace_class.abc", whole});

    // Every pool, metadata, options, parameter names, traits of every kind and exceptions.
    AbcFile full = traceClassBlock("full");
    full.ints = {-5, 7};
    full.uints = {4000000000u};
    full.doubles = {2.5};
    full.nsSets = {{1}};
    full.multinames.push_back(AbcMultiname{0x09, 0, full.string("multi"), 1});
    full.multinames.push_back(AbcMultiname{0x0F, 0, full.string("rt"), 0});
    full.multinames.push_back(AbcMultiname{0x1B, 0, 0, 1});
    full.multinames.push_back(AbcMultiname{0x11, 0, 0, 0});
    full.metadata.push_back(AbcMetadata{full.string("Meta"), {{full.string("k"), full.string("v")}}});
    AbcMethod withOptions;
    withOptions.paramTypes = {0, 0};
    withOptions.flags = 0x88;
    withOptions.options = {{1, 0x03}, {0, 0x0C}};
    withOptions.paramNames = {full.string("a"), full.string("b")};
    full.methods.push_back(withOptions);
    AbcTrait c;
    c.name = full.qname("k");
    c.kind = ABC_CONST;
    c.valueIndex = 1;
    c.valueKind = 0x06;
    c.attributes = 4;
    c.metadata = {0};
    AbcTrait m;
    m.name = full.qname("run");
    m.kind = ABC_METHOD;
    m.index = static_cast<std::uint32_t>(full.methods.size() - 1);
    full.instances[0].traits.push_back(c);
    full.instances[0].traits.push_back(m);
    const std::uint32_t numbers = full.method(code({pushbyte(-3), pushint(1), pushdouble(1), getlocal(1),
                                                    getlex(full.qname("trace")), getproperty(full.qname("x")),
                                                    findproperty(full.qname("y")), initproperty(full.qname("z")),
                                                    constructsuper(0), returnvoid()}),
                                              3);
    full.bodies.back().exceptions.push_back({0, 1, 2, 0, 0});
    full.bodies.back().traits.push_back(c);
    (void)numbers;
    out.push_back({"full.abc", full.build()});

    // Cut at many points.
    const std::vector<std::uint8_t> fullBytes = full.build();
    for (std::size_t cut = 1; cut < fullBytes.size(); cut += 5)
        out.push_back({"cut_" + std::to_string(cut) + ".abc",
                       std::vector<std::uint8_t>(fullBytes.begin(), fullBytes.begin() + static_cast<long>(cut))});

    // Counts larger than the block, indexes beyond their pools, an unknown instruction, stack
    // underflow, and pool counts 0 and 1.
    AbcFile huge = trace;
    huge.poolCounts[AbcFile::STRINGS] = 0x3FFFFFFF;
    out.push_back({"huge_string_count.abc", huge.build()});
    AbcFile badIndex = trace;
    badIndex.instances[0].iinit = 99;
    out.push_back({"bad_iinit.abc", badIndex.build()});
    AbcFile badName = trace;
    badName.multinames[0].name = 500;
    out.push_back({"bad_name.abc", badName.build()});
    AbcFile unknown = trace;
    unknown.bodies[0].code = code({getlocal(0), pushscope(), {0xA0}, returnvoid()});
    out.push_back({"unknown_op.abc", unknown.build()});
    AbcFile underflow = trace;
    underflow.bodies[0].code = code({pushscope(), pushscope(), callpropvoid(1, 5), initproperty(1), constructsuper(9)});
    out.push_back({"underflow.abc", underflow.build()});
    AbcFile operands = trace;
    operands.bodies[0].code = code({pushstring(4000), pushint(77), {0x24}});
    out.push_back({"bad_operands.abc", operands.build()});
    AbcFile ones;
    for (int& n : ones.poolCounts) n = 1;
    out.push_back({"pools_of_one.abc", ones.build()});
    out.push_back({"empty.abc", AbcFile{}.build()});
    return out;
}

} // namespace qxtools::swf
