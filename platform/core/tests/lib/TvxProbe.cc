// A small library that the library-loading tests load by name.
extern "C" __attribute__((visibility("default"))) int TvxProbeAnswer() {
    return 42;
}
