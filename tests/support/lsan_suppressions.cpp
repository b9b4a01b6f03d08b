// Linked into every test program. fontconfig and pango keep their caches to
// the end of the process (and fontconfig loses a few blocks of its own);
// LeakSanitizer would report those as ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
