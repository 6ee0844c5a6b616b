// Linked into test programs that run Mesa's software renderer: its worker threads can crash
// LeakSanitizer's stop-the-world pass at exit, and the driver's allocations are not ours anyway.
// Address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
