#include "swfplayer/abc_block.h"

#include "swfplayer/as_3_function.h"
#include "swfplayer/log.h"
#include "swfplayer/player.h"
#include "swfplayer/stream.h"

#include <cstring>

namespace swfplayer {

std::uint8_t abc_reader::u8() {
    if (!m_ok || m_pos >= m_size) {
        m_ok = false;
        return 0;
    }
    return m_data[m_pos++];
}

std::uint16_t abc_reader::u16() {
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::uint32_t abc_reader::u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 5; i++) {
        const std::uint8_t b = u8();
        v |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return v;
}

double abc_reader::d64() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; i++) bits |= static_cast<std::uint64_t>(u8()) << (8 * i);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void abc_reader::string(rt_string* out) {
    const std::uint32_t length = u30();
    if (!m_ok || length > static_cast<std::uint32_t>(m_size - m_pos)) {
        m_ok = false;
        *out = rt_string();
        return;
    }
    *out = rt_string(reinterpret_cast<const char*>(m_data + m_pos), static_cast<int>(length));
    m_pos += static_cast<int>(length);
}

int abc_reader::count(int min_bytes) {
    const std::uint32_t n = u30();
    if (!m_ok || static_cast<long long>(n) * min_bytes > left()) {
        m_ok = false;
        return 0;
    }
    return static_cast<int>(n);
}

namespace {

bool valid(int index, int size) { return index == 0 || (index > 0 && index < size); }

bool read_trait(abc_reader& in, trait_info* t) {
    t->m_name = static_cast<int>(in.u30());
    const std::uint8_t kind = in.u8();
    t->m_kind = kind & 0x0F;
    t->m_attributes = kind >> 4;
    switch (t->m_kind) {
    case TRAIT_SLOT:
    case TRAIT_CONST:
        t->m_slot_id = static_cast<int>(in.u30());
        t->m_type_name = static_cast<int>(in.u30());
        t->m_value_index = static_cast<int>(in.u30());
        if (t->m_value_index != 0) t->m_value_kind = in.u8();
        break;
    case TRAIT_METHOD:
    case TRAIT_GETTER:
    case TRAIT_SETTER:
    case TRAIT_CLASS:
    case TRAIT_FUNCTION:
        t->m_disp_id = static_cast<int>(in.u30());
        t->m_index = static_cast<int>(in.u30());
        break;
    default:
        in.fail();
        return false;
    }
    if (t->m_attributes & ABC_ATTR_METADATA) {
        const int n = in.count();
        for (int i = 0; i < n && in.ok(); i++) t->m_metadata.push_back(static_cast<int>(in.u30()));
    }
    return in.ok();
}

// The pool a constant of this kind indexes, by its size; -1 for kinds that carry no index.
int constant_pool_size(const abc_block& b, int kind) {
    switch (kind) {
    case 0x03: return b.int_count();
    case 0x04: return b.uint_count();
    case 0x06: return b.double_count();
    case 0x01: return b.string_count();
    case 0x08:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A:
    case 0x05: return b.namespace_count();
    default: return -1;
    }
}

const char* k_cut_line = "abc_block: the block is cut short at byte %d; ignored\n";
const char* k_range_line = "abc_block: the block names entries it does not have; ignored\n";

} // namespace

abc_block::abc_block(player* p) { m_player = p; }

abc_block::~abc_block() { clear(); }

player* abc_block::get_player() const { return m_player.get_ptr(); }

void abc_block::clear() {
    m_ints.clear();
    m_uints.clear();
    m_doubles.clear();
    m_strings.clear();
    m_namespaces.clear();
    m_namespace_sets.clear();
    m_multinames.clear();
    m_methods.clear();
    m_metadata.clear();
    m_instances.clear();
    m_classes.clear();
    m_scripts.clear();
}

const rt_string& abc_block::get_string(int i) const {
    static const rt_string empty;
    return i > 0 && i < m_strings.size() ? m_strings[i] : empty;
}

const rt_string& abc_block::get_multiname_name(int i) const {
    return get_string(i > 0 && i < m_multinames.size() ? m_multinames[i].m_name : 0);
}

as_3_function* abc_block::get_method(int i) const {
    return i >= 0 && i < m_methods.size() ? m_methods[i].get_ptr() : nullptr;
}

bool abc_block::read_traits(abc_reader& in, trait_list* out) {
    const int n = in.count(2);
    for (int i = 0; i < n && in.ok(); i++) {
        smart_ptr<trait_info> t(new trait_info);
        if (!read_trait(in, t.get_ptr())) return false;
        out->push_back(t);
    }
    return in.ok();
}

bool abc_block::read(stream* in, movie_definition_sub*) {
    int left = in->open_tag_count() > 0 ? in->get_tag_end_position() - in->get_position() : 0;
    membuf bytes;
    if (left > 0) {
        bytes.resize(left);
        bytes.resize(in->read_bytes(bytes.data(), left));
    }
    return read_bytes(bytes.data(), bytes.size());
}

bool abc_block::read_bytes(const std::uint8_t* data, int size) {
    clear();
    abc_reader in(data, size > 0 ? size : 0);
    player* p = get_player();
    in.u16(); // minor version
    in.u16(); // major version

    // Constant pools: entry 0 is the default and is not in the block.
    int n = in.count();
    if (n > 0) m_ints.resize(n);
    for (int i = 0; i < n; i++) m_ints[i] = i == 0 ? 0 : in.s32();
    n = in.count();
    if (n > 0) m_uints.resize(n);
    for (int i = 0; i < n; i++) m_uints[i] = i == 0 ? 0 : in.u32();
    n = in.count(8);
    if (n > 0) m_doubles.resize(n);
    for (int i = 0; i < n; i++) m_doubles[i] = i == 0 ? 0.0 : in.d64();
    n = in.count();
    if (n > 0) m_strings.resize(n);
    for (int i = 1; i < n && in.ok(); i++) in.string(&m_strings[i]);
    n = in.count(2);
    if (n > 0) m_namespaces.resize(n);
    for (int i = 1; i < n && in.ok(); i++) {
        m_namespaces[i].m_kind = in.u8();
        m_namespaces[i].m_name = static_cast<int>(in.u30());
    }
    n = in.count();
    if (n > 0) m_namespace_sets.resize(n);
    for (int i = 1; i < n && in.ok(); i++) {
        const int k = in.count();
        for (int j = 0; j < k && in.ok(); j++) m_namespace_sets[i].push_back(static_cast<int>(in.u30()));
    }
    n = in.count();
    if (n > 0) m_multinames.resize(n);
    int last_name = 0;
    for (int i = 1; i < n && in.ok(); i++) {
        abc_multiname& mn = m_multinames[i];
        mn.m_kind = in.u8();
        mn.m_name = last_name;
        switch (mn.m_kind) {
        case 0x07:
        case 0x0D:
            mn.m_ns = static_cast<int>(in.u30());
            mn.m_name = static_cast<int>(in.u30());
            break;
        case 0x0F:
        case 0x10: mn.m_name = static_cast<int>(in.u30()); break;
        case 0x09:
        case 0x0E:
            mn.m_name = static_cast<int>(in.u30());
            mn.m_ns_set = static_cast<int>(in.u30());
            break;
        case 0x1B:
        case 0x1C: mn.m_ns_set = static_cast<int>(in.u30()); break;
        default: break;
        }
        last_name = mn.m_name;
    }

    // Methods.
    n = in.count(4);
    for (int i = 0; i < n && in.ok(); i++) {
        smart_ptr<as_3_function> f(new as_3_function(this, i, p));
        f->read_info(in);
        m_methods.push_back(f);
    }

    // Metadata: read and dropped.
    n = in.count(2);
    for (int i = 0; i < n && in.ok(); i++) {
        in.u30(); // name
        const int items = in.count(2);
        for (int j = 0; j < items && in.ok(); j++) {
            in.u30();
            in.u30();
        }
        m_metadata.push_back(smart_ptr<metadata_info>(new metadata_info));
    }

    // Classes: every instance record, then every class record.
    n = in.count(4);
    for (int i = 0; i < n && in.ok(); i++) {
        smart_ptr<instance_info> inst(new instance_info);
        inst->m_name = static_cast<int>(in.u30());
        inst->m_super_name = static_cast<int>(in.u30());
        inst->m_flags = in.u8();
        if (inst->m_flags & 8) inst->m_protected_ns = static_cast<int>(in.u30());
        const int k = in.count();
        for (int j = 0; j < k && in.ok(); j++) inst->m_interfaces.push_back(static_cast<int>(in.u30()));
        inst->m_iinit = static_cast<int>(in.u30());
        read_traits(in, &inst->m_traits);
        m_instances.push_back(inst);
    }
    for (int i = 0; i < n && in.ok(); i++) {
        smart_ptr<class_info> c(new class_info);
        c->m_cinit = static_cast<int>(in.u30());
        read_traits(in, &c->m_traits);
        m_classes.push_back(c);
    }

    n = in.count(2);
    for (int i = 0; i < n && in.ok(); i++) {
        smart_ptr<script_info> s(new script_info);
        s->m_init = static_cast<int>(in.u30());
        read_traits(in, &s->m_traits);
        m_scripts.push_back(s);
    }

    // Method bodies, each into the method it names.
    n = in.count(7);
    bool in_range = true;
    for (int i = 0; i < n && in.ok() && in_range; i++) {
        const std::uint32_t method = in.u30();
        if (!in.ok()) break;
        if (method >= static_cast<std::uint32_t>(m_methods.size())) {
            in_range = false;
            break;
        }
        m_methods[static_cast<int>(method)]->read_body(in);
    }

    if (!in.ok()) {
        log_error(k_cut_line, in.position());
        clear();
        return false;
    }
    if (!in_range || !check_indexes()) {
        log_error("%s", k_range_line);
        clear();
        return false;
    }
    return true;
}

bool abc_block::check_traits(const trait_list& traits) const {
    for (const smart_ptr<trait_info>& t : traits) {
        if (!valid(t->m_name, m_multinames.size())) return false;
        for (int m : t->m_metadata)
            if (m < 0 || m >= m_metadata.size()) return false;
        switch (t->m_kind) {
        case TRAIT_SLOT:
        case TRAIT_CONST: {
            if (!valid(t->m_type_name, m_multinames.size())) return false;
            const int pool = t->m_value_index ? constant_pool_size(*this, t->m_value_kind) : -1;
            if (pool >= 0 && !valid(t->m_value_index, pool)) return false;
            break;
        }
        case TRAIT_CLASS:
            if (t->m_index < 0 || t->m_index >= m_instances.size()) return false;
            break;
        default:
            if (t->m_index < 0 || t->m_index >= m_methods.size()) return false;
            break;
        }
    }
    return true;
}

bool abc_block::check_indexes() const {
    const int strings = m_strings.size();
    const int namespaces = m_namespaces.size();
    const int multinames = m_multinames.size();
    const int methods = m_methods.size();
    for (int i = 1; i < namespaces; i++)
        if (!valid(m_namespaces[i].m_name, strings)) return false;
    for (int i = 1; i < m_namespace_sets.size(); i++)
        for (int ns : m_namespace_sets[i])
            if (!valid(ns, namespaces)) return false;
    for (int i = 1; i < multinames; i++) {
        const abc_multiname& mn = m_multinames[i];
        if (!valid(mn.m_name, strings) || !valid(mn.m_ns, namespaces) || !valid(mn.m_ns_set, m_namespace_sets.size()))
            return false;
    }
    for (const smart_ptr<as_3_function>& f : m_methods) {
        if (!valid(f->get_return_type(), multinames) || !valid(f->get_name(), strings)) return false;
        for (int t : f->get_param_types())
            if (!valid(t, multinames)) return false;
        for (const as_3_function::option_detail& o : f->get_options()) {
            const int pool = constant_pool_size(*this, o.m_kind);
            if (pool >= 0 && !valid(o.m_index, pool)) return false;
        }
        for (const smart_ptr<exception_info>& e : f->get_exceptions())
            if (!valid(e->m_exc_type, multinames) || !valid(e->m_var_name, multinames)) return false;
        if (!check_traits(f->get_traits())) return false;
    }
    for (const smart_ptr<instance_info>& inst : m_instances) {
        if (!valid(inst->m_name, multinames) || !valid(inst->m_super_name, multinames) ||
            !valid(inst->m_protected_ns, namespaces) || inst->m_iinit < 0 || inst->m_iinit >= methods)
            return false;
        for (int k : inst->m_interfaces)
            if (!valid(k, multinames)) return false;
        if (!check_traits(inst->m_traits)) return false;
    }
    for (const smart_ptr<class_info>& c : m_classes)
        if (c->m_cinit < 0 || c->m_cinit >= methods || !check_traits(c->m_traits)) return false;
    for (const smart_ptr<script_info>& s : m_scripts)
        if (s->m_init < 0 || s->m_init >= methods || !check_traits(s->m_traits)) return false;
    return true;
}

instance_info* abc_block::find_instance(const rt_string& name) const {
    if (m_instances.empty()) return nullptr;
    for (const smart_ptr<instance_info>& inst : m_instances) {
        const int mn = inst->m_name;
        const rt_string& bare = get_multiname_name(mn);
        if (!bare.empty() && rt_string::stricmp(bare.c_str(), name.c_str()) == 0) return inst.get_ptr();
        const int ns = mn > 0 && mn < m_multinames.size() ? m_multinames[mn].m_ns : 0;
        const rt_string& package = get_string(ns > 0 && ns < m_namespaces.size() ? m_namespaces[ns].m_name : 0);
        if (package.empty()) continue;
        rt_string full(package);
        full += ".";
        full += bare;
        if (rt_string::stricmp(full.c_str(), name.c_str()) == 0) return inst.get_ptr();
    }
    return m_instances[0].get_ptr();
}

as_3_function* abc_block::get_class_constructor(const rt_string& name) const {
    instance_info* inst = find_instance(name);
    return inst ? get_method(inst->m_iinit) : nullptr;
}

} // namespace swfplayer
