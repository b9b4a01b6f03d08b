// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program. fontconfig and pango keep their caches to
// the end of the process (and fontconfig loses a few blocks of its own);
// glibc keeps the search path of a locale loaded through LOCPATH (built with
// __argz_add_sep) for the life of the process. LeakSanitizer would report
// those as ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n";
}
