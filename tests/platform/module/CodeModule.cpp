// A module of code for the library loader's tests: one exported function, and a count of
// its loads that the test reads through that function.
namespace {
int gLoads = 0;
struct Load {
    Load() { ++gLoads; }
};
const Load gLoad;
} // namespace

extern "C" __attribute__((visibility("default"))) int codeModuleLoads() {
    return gLoads;
}
