// The D-Bus connection that SDL's input-method code opens while a window
// pumps its events keeps a read buffer for the process's life; the leak
// checker would report it for every window test. Nothing of ours is
// suppressed.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
