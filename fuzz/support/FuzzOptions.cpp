// Sanitizer settings of the fuzz targets: leaks Mesa keeps are not findings.
extern "C" {
// A target may add options of its own (QX_FUZZ_ASAN_EXTRA, set by its .cmake file).
#ifndef QX_FUZZ_ASAN_EXTRA
#define QX_FUZZ_ASAN_EXTRA ""
#endif
const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=1" QX_FUZZ_ASAN_EXTRA; }
const char* __lsan_default_suppressions() { return "leak:libEGL\nleak:libGLdispatch\nleak:libgallium\nleak:libLLVM\n"; }
}
