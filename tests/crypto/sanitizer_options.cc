// One test asks for more memory than exists. Under the sanitizers, malloc
// must then return null as it does in the normal build, instead of the
// allocator stopping the process. The runtimes read these defaults before
// the *_OPTIONS environment variables, which still apply on top.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
