// Sanitizer settings of the fuzz targets: leaks Mesa keeps are not findings.
extern "C" {
const char* __asan_default_options() { return "allocator_may_return_null=1:detect_leaks=1"; }
const char* __lsan_default_suppressions() { return "leak:libEGL\nleak:libGLdispatch\nleak:libgallium\nleak:libLLVM\n"; }
}
