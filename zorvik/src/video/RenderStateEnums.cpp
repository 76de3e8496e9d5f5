/*
 * Supplies display names for render state values as static lists that end in a null pointer. Each
 * getter hands out the address of its list, so the result stays valid for the whole run and must
 * not be freed. An entry's position is its enum value.
 */
#include "video/ERenderStateEnums.h"

namespace zorvik::video {

namespace {

const char* const FrontFaceNames[EFF_COUNT + 1] = {"Counterclockwise", "Clockwise", nullptr};

const char* const CullFaceNames[ECULL_COUNT + 1] = {"Back", "Front", "Front and Back", nullptr};

const char* const FillModeNames[EFILL_COUNT + 1] = {"Fill", "Line", "Point", nullptr};

// The explicit array length catches a surplus name at compile time, but a missing name merely
// leaves another null at the end, and a walk to the null then stops early. Extend the list
// together with its enum, in the same order.
const char* const BlendEquationNames[EBE_COUNT + 1] = {"Add", "Subtract", "Reverse Subtract", "Min",
                                                       "Max", "Separate", nullptr};

const char* const CompareFunctionNames[ECMP_COUNT + 1] = {
    "Never", "Less", "Equal", "Less or Equal", "Greater", "Not Equal", "Greater or Equal", "Always", "Separate", nullptr,
};

const char* const StencilOpNames[ESO_COUNT + 1] = {
    "Keep",           "Zero",   "Replace", "Increment", "Increment Wrap", "Decrement",
    "Decrement Wrap", "Invert", "Separate", nullptr,
};

const char* const BlendFactorNames[EBLF_COUNT + 1] = {
    "Zero",
    "One",
    "Source Color",
    "1 - Source Color",
    "Source Alpha",
    "1 - Source Alpha",
    "Destination Color",
    "1 - Destination Color",
    "Destination Alpha",
    "1 - Destination Alpha",
    "Constant Color",
    "1 - Constant Color",
    "Constant Alpha",
    "1 - Constant Alpha",
    "Source Alpha Saturate",
    "Separate",
    nullptr,
};

} // namespace

const char* const* getCompareFunctionNames() { return CompareFunctionNames; }
const char* const* getFrontFaceNames() { return FrontFaceNames; }
const char* const* getCullFaceNames() { return CullFaceNames; }
const char* const* getFillModeNames() { return FillModeNames; }
const char* const* getBlendEquationNames() { return BlendEquationNames; }
const char* const* getStencilOpNames() { return StencilOpNames; }
const char* const* getBlendFactorNames() { return BlendFactorNames; }

} // namespace zorvik::video
