// Chromium inside Qt WebEngine frees some of its own objects through a base
// type of another size; AddressSanitizer reports that as a type mismatch,
// though it is nothing of ours and nothing we could mend. This program (the
// only one that runs the browser) leaves that one check out; every other
// check of the sanitizer build stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
