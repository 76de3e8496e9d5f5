// ActionScript 3 byte-code blocks (the body of a DoABC tag) for tests, samples and fuzz seeds:
// constant pools, methods, metadata, classes, scripts and bodies, written in ABC order, and a
// small assembler for the instructions bodies use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qxtools::swf {

enum AbcTraitKind : std::uint8_t { ABC_SLOT = 0, ABC_METHOD = 1, ABC_GETTER = 2, ABC_SETTER = 3, ABC_CLASS = 4,
                                   ABC_FUNCTION = 5, ABC_CONST = 6 };

struct AbcMultiname {
    std::uint8_t kind = 0x07; // QName
    std::uint32_t ns = 0, name = 0, nsSet = 0;
};

struct AbcTrait {
    std::uint32_t name = 0; // multiname index
    std::uint8_t kind = ABC_SLOT;
    std::uint8_t attributes = 0; // 4: a metadata list follows
    std::uint32_t slotId = 0, typeName = 0, valueIndex = 0;
    std::uint8_t valueKind = 0;
    std::uint32_t index = 0; // method, class or function index
    std::vector<std::uint32_t> metadata;
};

struct AbcMethod {
    std::vector<std::uint32_t> paramTypes;
    std::uint32_t returnType = 0, name = 0;
    std::uint8_t flags = 0; // 0x08 options follow, 0x80 parameter names follow
    std::vector<std::pair<std::uint32_t, std::uint8_t>> options;
    std::vector<std::uint32_t> paramNames;
};

struct AbcMetadata {
    std::uint32_t name = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> items;
};

struct AbcInstance {
    std::uint32_t name = 0, superName = 0;
    std::uint8_t flags = 0; // 8: a protected namespace follows
    std::uint32_t protectedNs = 0;
    std::vector<std::uint32_t> interfaces;
    std::uint32_t iinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcClass {
    std::uint32_t cinit = 0;
    std::vector<AbcTrait> traits;
};

struct AbcScript {
    std::uint32_t init = 0;
    std::vector<AbcTrait> traits;
};

struct AbcBody {
    std::uint32_t method = 0;
    std::uint32_t maxStack = 4, localCount = 1, initScopeDepth = 0, maxScopeDepth = 4;
    std::vector<std::uint8_t> code;
    std::vector<std::array<std::uint32_t, 5>> exceptions; // from, to, target, type, name
    std::vector<AbcTrait> traits;
};

// Pools hold the entries after the implicit entry 0; a pool is written with the count size + 1,
// or 0 when empty, unless its entry of poolCounts is 0 or more (written as given).
struct AbcFile {
    enum Pool { INTS, UINTS, DOUBLES, STRINGS, NAMESPACES, NS_SETS, MULTINAMES, POOL_COUNT };

    std::uint16_t minor = 16, major = 46;
    std::vector<std::int32_t> ints;
    std::vector<std::uint32_t> uints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> namespaces; // kind, name string
    std::vector<std::vector<std::uint32_t>> nsSets;
    std::vector<AbcMultiname> multinames;
    int poolCounts[POOL_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    std::vector<AbcMethod> methods;
    std::vector<AbcMetadata> metadata;
    std::vector<AbcInstance> instances; // with classes, one per class
    std::vector<AbcClass> classes;
    std::vector<AbcScript> scripts;
    std::vector<AbcBody> bodies;

    // Pool index of the text (added when new).
    std::uint32_t string(const std::string& text);
    // Index of a QName of the text in the public namespace of the package (added when new).
    std::uint32_t qname(const std::string& name, const std::string& package = "");
    // Adds a method with a body of that code; its index.
    std::uint32_t method(const std::vector<std::uint8_t>& code, std::uint32_t localCount = 1);

    std::vector<std::uint8_t> build() const;
};

// The instructions the player runs, as bytes.
namespace abc {
std::vector<std::uint8_t> getlocal(int n);
std::vector<std::uint8_t> pushscope();
std::vector<std::uint8_t> pushbyte(int value);
std::vector<std::uint8_t> pushstring(std::uint32_t string);
std::vector<std::uint8_t> pushint(std::uint32_t index);
std::vector<std::uint8_t> pushdouble(std::uint32_t index);
std::vector<std::uint8_t> returnvoid();
std::vector<std::uint8_t> constructsuper(std::uint32_t args);
std::vector<std::uint8_t> callpropvoid(std::uint32_t multiname, std::uint32_t args);
std::vector<std::uint8_t> findpropstrict(std::uint32_t multiname);
std::vector<std::uint8_t> findproperty(std::uint32_t multiname);
std::vector<std::uint8_t> getlex(std::uint32_t multiname);
std::vector<std::uint8_t> getproperty(std::uint32_t multiname);
std::vector<std::uint8_t> initproperty(std::uint32_t multiname);
// The pieces one after the other.
std::vector<std::uint8_t> code(std::initializer_list<std::vector<std::uint8_t>> parts);
} // namespace abc

// A block with one class "Main" (package "game") whose initialiser traces the text, and a script
// that runs it: the form the samples and the seeds start from.
AbcFile traceClassBlock(const std::string& text);

// Seeds of the ABC fuzz target: whole blocks of every part and broken ones (cut at many points,
// counts larger than the block, indexes beyond their pools, unknown instructions).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> abcSeeds();

} // namespace qxtools::swf
