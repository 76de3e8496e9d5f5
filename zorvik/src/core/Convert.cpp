#include "zorvikConvert.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <locale>
#include <sstream>

namespace zorvik::core {

namespace {

// Entry n is the factor for a fraction of n digits.
constexpr f32 kFractionScale[16] = {0.0f,   1e-1f,  1e-2f,  1e-3f,  1e-4f,  1e-5f,  1e-6f,  1e-7f,
                                    1e-8f,  1e-9f,  1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f};

// More fraction digits would wrap the 32-bit accumulator; later ones are read and ignored.
constexpr u32 kMaxFractionDigits = 9;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Double to float without the undefined cast of out-of-range values.
f32 toFloat(f64 v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<f32>(v);
}

constexpr std::size_t kIntTextChars = 17;

} // namespace

const char* parseFloat(const char* text, f32& out) {
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }

    u32 intPart = 0;
    while (isDigit(*p)) {
        intPart = intPart * 10u + static_cast<u32>(*p - '0');
        ++p;
    }
    f32 value = static_cast<f32>(intPart);

    bool fractionPoint = false;
    if (*p == '.') {
        fractionPoint = true;
        ++p;
        u32 fraction = 0;
        u32 digits = 0;
        while (isDigit(*p)) {
            if (digits < kMaxFractionDigits) {
                fraction = fraction * 10u + static_cast<u32>(*p - '0');
                ++digits;
            }
            ++p;
        }
        value = value + kFractionScale[digits] * static_cast<f32>(fraction);
    }

    // After a fraction point the exponent is always taken; after a bare integer ('1e+06', the
    // stream form of large values) only when digits follow, so '12em' still reads 12.
    if (*p == 'e') {
        const char* sign = p + 1;
        const char* firstDigit = (*sign == '-' || *sign == '+') ? sign + 1 : sign;
        if (fractionPoint || isDigit(*firstDigit)) {
            const bool negativeExponent = *sign == '-';
            p = firstDigit;
            u32 e = 0;
            while (isDigit(*p)) {
                e = e * 10u + static_cast<u32>(*p - '0');
                ++p;
            }
            f32 x = static_cast<f32>(e);
            if (negativeExponent) x = -x;
            // Zero stays zero even against an infinite power.
            if (value != 0.0f) value = toFloat(std::pow(10.0, static_cast<f64>(x))) * value;
        }
    }

    out = negative ? -value : value;
    return p;
}

stringc int2stringc(s32 value) {
    char local[kIntTextChars];
    // A heap without room and without fall-back gives null: use the stack then.
    char* scratch = static_cast<char*>(memory::allocProcessBuffer(kIntTextChars));
    char* buffer = scratch ? scratch : local;
    std::snprintf(buffer, kIntTextChars, "%d", value);
    stringc result(buffer);
    memory::releaseProcessBuffer(scratch);
    return result;
}

stringw int2stringw(s32 value) {
    wchar_t local[kIntTextChars];
    wchar_t* scratch = static_cast<wchar_t*>(memory::allocProcessBuffer(kIntTextChars * sizeof(wchar_t)));
    wchar_t* buffer = scratch ? scratch : local;
    std::swprintf(buffer, kIntTextChars, L"%d", value);
    stringw result(buffer);
    memory::releaseProcessBuffer(scratch);
    return result;
}

stringc float2stringc(f32 value) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << value;
    const std::string s = os.str();
    return stringc(s.data(), s.size());
}

stringw float2stringw(f32 value) { return stringc2stringw(float2stringc(value).c_str()); }

} // namespace zorvik::core
