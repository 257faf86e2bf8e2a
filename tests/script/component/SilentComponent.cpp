// A component library that loads but registers no class.
namespace {

int loaded = 1;

} // namespace

extern "C" int silentComponentLoaded() {
    return loaded;
}
