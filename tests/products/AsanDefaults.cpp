// The product editor's description tabs run the embedded browser (Qt
// WebEngine), whose Chromium frees some of its own objects through a base
// type of another size; AddressSanitizer would report that type mismatch,
// which is nothing of ours. This program leaves that one check out; every
// other check of the sanitizer build stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
