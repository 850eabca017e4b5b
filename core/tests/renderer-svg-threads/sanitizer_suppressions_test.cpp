// ThreadSanitizer does not see the synchronisation inside libraries that were
// not built with it (librsvg's Rust code, GLib, cairo, fontconfig): their own
// one-time set-ups and caches would be reported as races on every parse from a
// worker thread. Our code calling into them is still checked.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:librsvg-2.so\n"
           "race:librsvg-2.so\n"
           "race:libglib-2.0.so\n"
           "race:libgobject-2.0.so\n"
           "race:libgio-2.0.so\n"
           "race:libcairo.so\n"
           "race:libpixman-1.so\n"
           "race:libfontconfig.so\n"
           "race:libpango-1.0.so\n"
           "race:libpangocairo-1.0.so\n"
           "race:libharfbuzz.so\n"
           "race:libxml2.so\n"
           "mutex:libglib-2.0.so\n"
           "deadlock:libglib-2.0.so\n";
}
#endif
