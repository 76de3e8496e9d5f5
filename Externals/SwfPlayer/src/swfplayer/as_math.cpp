/*
 * Supplies the script's Math object, the global number conversions and the methods of number
 * values. make_math_object fills a new object from two tables, one of constants and one of
 * natives, with single-argument functions wrapped by the unary template. Numeric results go
 * through set_number, which gives NaN one fixed bit pattern, while tests and text set their result
 * directly.
 */
#include "swfplayer/as_math.h"

#include "swfplayer/as_environment.h"
#include "swfplayer/as_object.h"
#include "swfplayer/log.h"
#include "swfplayer/rt_random.h"
#include "swfplayer/script_limits.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <math.h>

namespace swfplayer {

namespace {

// The NaN these natives give: quiet, sign bit set.
double script_nan() {
    // Copying the bytes keeps this exact bit pattern; a cast would convert the integer's value
    // instead.
    const std::uint64_t bits = 0xFFF8000000000000ull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Library functions may return NaN with another sign or payload, so any NaN is replaced here.
void set_number(const fn_call& fn, double d) { fn.result->set_double(std::isnan(d) ? script_nan() : d); }

double x_arg(const fn_call& fn) { return fn.arg(0).to_number(); }
double y_arg(const fn_call& fn) { return fn.arg(1).to_number(); }

// F is a template argument, so each instance is a plain function that fits as_c_function_ptr
// without carrying any state.
template <double (*F)(double)>
void unary(const fn_call& fn) {
    set_number(fn, F(x_arg(fn)));
}

void math_abs(const fn_call& fn) {
    double x = x_arg(fn);
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Clearing bit 63, the sign, also turns -0 into 0. A NaN loses its sign here too, and
    // set_number puts it back.
    bits &= ~(1ull << 63);
    std::memcpy(&x, &bits, sizeof x);
    set_number(fn, x);
}

void math_random(const fn_call& fn) { set_number(fn, rt_random::next() / 4294967295.0); }
// Halves round upward: 2.5 gives floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2.
void math_round(const fn_call& fn) { set_number(fn, std::floor(x_arg(fn) + 0.5)); }
// x_arg and y_arg stand for argument positions: the script's first argument is the vertical
// coordinate, as in std::atan2.
void math_atan2(const fn_call& fn) { set_number(fn, std::atan2(x_arg(fn), y_arg(fn))); }

void math_max(const fn_call& fn) {
    double x = x_arg(fn), y = y_arg(fn);
    set_number(fn, x > y ? x : y);
}

void math_min(const fn_call& fn) {
    double x = x_arg(fn), y = y_arg(fn);
    set_number(fn, x < y ? x : y);
}

void math_pow(const fn_call& fn) { set_number(fn, std::pow(x_arg(fn), y_arg(fn))); }

struct math_constant {
    const char* name;
    double value;
};

const math_constant s_constants[] = {
    {"e", 2.718281828459045},       {"ln2", 0.6931471805599453},  {"log2e", 1.4426950408889634},
    {"ln10", 2.302585092994046},    {"log10e", 0.4342944819032518}, {"pi", 3.141592653589793},
    {"sqrt1_2", 0.7071067811865476}, {"sqrt2", 1.4142135623730951},
};

struct math_function {
    const char* name;
    as_c_function_ptr fn;
};

const math_function s_functions[] = {
    {"abs", math_abs},       {"acos", unary<::acos>}, {"asin", unary<::asin>},   {"atan", unary<::atan>},
    {"ceil", unary<::ceil>}, {"cos", unary<::cos>},   {"exp", unary<::exp>},     {"floor", unary<::floor>},
    {"log", unary<::log>},   {"random", math_random}, {"round", math_round},     {"sin", unary<::sin>},
    {"sqrt", unary<::sqrt>}, {"tan", unary<::tan>},   {"atan2", math_atan2},     {"max", math_max},
    {"min", math_min},       {"pow", math_pow},
};

// The subject of a number method: the this value as a number.
double subject(const fn_call& fn) { return fn.this_value ? fn.this_value->to_number() : script_nan(); }

} // namespace

as_value make_math_object(player* p) {
    smart_ptr<as_object> math(new as_object(p));
    int capacity = math->get_members() ? math->get_members()->capacity() : 0;
    // At least 48 places, enough for the 8 constants and 18 functions added below.
    math->reserve_members((capacity > 32 ? capacity : 32) * 3 / 2);
    for (const math_constant& c : s_constants) math->builtin_member(rt_string(c.name), as_value(c.value));
    for (const math_function& f : s_functions) {
        as_value v;
        v.set_native_function(f.fn);
        math->builtin_member(rt_string(f.name), v);
    }
    return as_value(math.get_ptr());
}

// Converts exactly one argument; with none, or with several, the result is 0.
void as_global_number(const fn_call& fn) { set_number(fn, fn.nargs == 1 ? fn.arg(0).to_number() : 0.0); }

void as_global_is_nan(const fn_call& fn) {
    fn.result->set_bool(fn.nargs == 1 ? std::isnan(fn.arg(0).to_number()) : true);
}

void as_global_parse_float(const fn_call& fn) {
    if (fn.nargs != 1) {
        set_number(fn, script_nan());
        return;
    }
    rt_string scratch;
    set_number(fn, string_to_number(fn.arg(0).convert_to_string(scratch).c_str()));
}

void as_global_parse_int(const fn_call& fn) {
    if (fn.nargs < 1) {
        set_number(fn, script_nan());
        return;
    }
    if (fn.nargs == 2) log_error("parseInt: radix is not yet supported\n");
    // text may point into scratch, so scratch has to outlive the parsing and the check of *end.
    rt_string scratch;
    const char* text = fn.arg(0).convert_to_string(scratch).c_str();
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // end == text means no digits were read, and a non-zero *end means something follows them, so
    // "42px" gives NaN just as "px" does.
    if (end == text || *end != 0) {
        set_number(fn, script_nan());
        return;
    }
    // Keeps the result in 32-bit range: "3000000000" becomes 2147483647. strtoll itself stops at
    // the 64-bit limits, so longer digit strings end at the same bounds.
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    set_number(fn, static_cast<double>(v));
}

void as_number_to_string(const fn_call& fn) {
    const double d = subject(fn);
    // Without a radix the ordinary number-to-text conversion applies, so a fraction is kept; the
    // radix path below works on a 32-bit integer.
    if (fn.nargs <= 0) {
        rt_string scratch;
        fn.result->set_string(as_value(d).convert_to_string(scratch).c_str());
        return;
    }
    const int radix = to_int32(fn.arg(0).to_number());
    // The digit table below has 36 entries, and a radix of 0 would divide by zero while 1 would
    // never shrink n.
    if (radix < 2 || radix > 36) {
        fn.result->set_string("");
        return;
    }
    // The magnitude in 64 bits, so the most negative 32-bit value has its digits.
    long long n = to_int32(d);
    const bool negative = n < 0;
    if (negative) n = -n;
    // The longest text is -2147483648 in radix 2: 32 digits, a sign and the terminator, 34
    // characters in all.
    char digits[40];
    int at = sizeof digits;
    digits[--at] = 0;
    // Digits come out lowest first, so the buffer is filled from its end. For 255 in radix 16 both
    // steps give remainder 15, making "FF". Testing after the step lets 0 produce "0".
    do {
        digits[--at] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % radix];
        n /= radix;
    } while (n > 0);
    if (negative) digits[--at] = '-';
    fn.result->set_string(digits + at);
}

void as_number_value_of(const fn_call& fn) { set_number(fn, subject(fn)); }

} // namespace swfplayer
