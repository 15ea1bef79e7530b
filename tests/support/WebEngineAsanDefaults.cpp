// Chromium inside Qt WebEngine frees some of its own objects through a base
// type of another size; AddressSanitizer reports that as a type mismatch,
// though it is nothing of ours and nothing we could mend. The test programs
// that run the browser (the HTML editor's, the catalogue's and the
// products') leave that one check out; every other check of the sanitizer
// build stays on.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
