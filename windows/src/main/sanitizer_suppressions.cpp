// Leak checking in the sanitizer builds of the program: the system libraries
// below keep blocks for the whole process (D-Bus, which the dialog toolkit and
// SDL open on X11, SDL's video drivers, fontconfig's cache). They are theirs,
// not leaks of ours. Unused in ordinary builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libfontconfig.so\n";
}
