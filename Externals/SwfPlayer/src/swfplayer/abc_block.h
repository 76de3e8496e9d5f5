// The ActionScript 3 block of a DoABC tag: constant pools, methods, metadata, classes, scripts and
// method bodies, read whole and checked before anything uses them. The methods are as_3_function
// objects (as_3_function.h); the movie definition asks the block for the constructor of a symbol
// class.
#pragma once

#include "swfplayer/array.h"
#include "swfplayer/ref_counted.h"
#include "swfplayer/rt_string.h"

#include <cstdint>

namespace swfplayer {

class as_3_function;
class movie_definition_sub;
class player;
class stream;

// Trait kinds (the low four bits of the kind byte) and the metadata attribute.
enum abc_trait_kind { TRAIT_SLOT = 0, TRAIT_METHOD = 1, TRAIT_GETTER = 2, TRAIT_SETTER = 3, TRAIT_CLASS = 4,
                      TRAIT_FUNCTION = 5, TRAIT_CONST = 6 };
constexpr int ABC_ATTR_METADATA = 4;

struct trait_info : ref_counted {
    int m_name = 0; // multiname index
    int m_kind = 0;
    int m_attributes = 0;
    // Slot and Const.
    int m_slot_id = 0;
    int m_type_name = 0;
    int m_value_index = 0;
    int m_value_kind = 0;
    // Method, Getter, Setter, Class and Function: the dispatch or slot id and the method, class or
    // function index.
    int m_disp_id = 0;
    int m_index = 0;
    array<int> m_metadata;
};
using trait_list = array<smart_ptr<trait_info>>;

struct instance_info : ref_counted {
    int m_name = 0;
    int m_super_name = 0;
    int m_flags = 0;
    int m_protected_ns = 0; // only with flag 8
    array<int> m_interfaces;
    int m_iinit = 0;
    trait_list m_traits;
};

struct class_info : ref_counted {
    int m_cinit = 0;
    trait_list m_traits;
};

struct script_info : ref_counted {
    int m_init = 0;
    trait_list m_traits;
};

struct metadata_info : ref_counted {};

struct abc_namespace {
    int m_kind = 0;
    int m_name = 0;
};

struct abc_multiname {
    int m_kind = 0;
    int m_zero = 0;
    int m_ns = 0;
    int m_ns_set = 0;
    int m_name = 0;
};

// Reads ABC values from bytes; every read past the end fails and stays failed.
class abc_reader {
public:
    abc_reader(const std::uint8_t* data, int size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    int position() const { return m_pos; }
    int left() const { return m_ok ? m_size - m_pos : 0; }
    void fail() { m_ok = false; }
    std::uint8_t u8();
    std::uint16_t u16();
    // Up to five bytes of seven bits, low bits first.
    std::uint32_t u32();
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    std::uint32_t u30() { return u32() & 0x3FFFFFFFu; }
    double d64();
    void string(rt_string* out);
    // A count of entries of at least min_bytes each: larger than the bytes left fails the read.
    int count(int min_bytes = 1);

private:
    const std::uint8_t* m_data;
    int m_size;
    int m_pos = 0;
    bool m_ok = true;
};

class abc_block : public ref_counted {
public:
    explicit abc_block(player* p = nullptr);
    ~abc_block() override;

    // The rest of the tag is the block. False (with a log line, the block left empty) when it is
    // cut short or names entries its pools, methods, classes or bodies do not have.
    bool read(stream* in, movie_definition_sub* m);
    bool read_bytes(const std::uint8_t* data, int size);

    player* get_player() const;
    // The initialiser of the class of that name (a bare name or "package.Name"); without a class
    // of the name the first class's; null when the block has no classes.
    as_3_function* get_class_constructor(const rt_string& name) const;
    // The instance record of that class by the same rule.
    instance_info* find_instance(const rt_string& name) const;

    // Pool entries; an index outside its pool gives the default (0, "" ...).
    int get_int(int i) const { return i > 0 && i < m_ints.size() ? m_ints[i] : 0; }
    std::uint32_t get_uint(int i) const { return i > 0 && i < m_uints.size() ? m_uints[i] : 0; }
    double get_double(int i) const { return i > 0 && i < m_doubles.size() ? m_doubles[i] : 0.0; }
    const rt_string& get_string(int i) const;
    // The text of a multiname's name field.
    const rt_string& get_multiname_name(int i) const;

    int int_count() const { return m_ints.size(); }
    int uint_count() const { return m_uints.size(); }
    int double_count() const { return m_doubles.size(); }
    int string_count() const { return m_strings.size(); }
    int namespace_count() const { return m_namespaces.size(); }
    int namespace_set_count() const { return m_namespace_sets.size(); }
    int multiname_count() const { return m_multinames.size(); }
    const abc_multiname& get_multiname(int i) const { return m_multinames[i]; }
    const abc_namespace& get_namespace(int i) const { return m_namespaces[i]; }
    const array<int>& get_namespace_set(int i) const { return m_namespace_sets[i]; }
    int method_count() const { return m_methods.size(); }
    as_3_function* get_method(int i) const;
    int metadata_count() const { return m_metadata.size(); }
    int class_count() const { return m_instances.size(); }
    instance_info* get_instance(int i) const { return m_instances[i].get_ptr(); }
    class_info* get_class(int i) const { return m_classes[i].get_ptr(); }
    int script_count() const { return m_scripts.size(); }
    script_info* get_script(int i) const { return m_scripts[i].get_ptr(); }

    // Trait lists of instances, classes, scripts and bodies: a count, then the records.
    static bool read_traits(abc_reader& in, trait_list* out);

private:
    void clear();
    bool check_indexes() const;
    bool check_traits(const trait_list& traits) const;

    weak_ptr<player> m_player;
    array<int> m_ints;
    array<std::uint32_t> m_uints;
    array<double> m_doubles;
    array<rt_string> m_strings;
    array<abc_namespace> m_namespaces;
    array<array<int>> m_namespace_sets;
    array<abc_multiname> m_multinames;
    array<smart_ptr<as_3_function>> m_methods;
    array<smart_ptr<metadata_info>> m_metadata;
    array<smart_ptr<instance_info>> m_instances;
    array<smart_ptr<class_info>> m_classes;
    array<smart_ptr<script_info>> m_scripts;
};

} // namespace swfplayer
