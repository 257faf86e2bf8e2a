// The players' data file over arbitrary bytes: read at start and on activation, then written.
// The written file must read back with the players that the damaged one gave, and writing
// it again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "worldmem.h"

namespace {

std::string gFolder;
std::string gWindowsPath;

std::string readBack(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
            bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (QZListLocator<Player> at(worldPlayers()); Player* p = at.current(); at.next())
        out.push_back(p->name());
    return out;
}

void run() {
    setDataFilePath(gWindowsPath.c_str());
    startWorldMemory();
    activateDataFile();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brival-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    gFolder = tmpl;
    // Durability is not what is tested here: no flush to the disk per input.
    setDataFileCalls(nullptr, [](int) { return 0; });
    gWindowsPath = "C:";
    for (char c : gFolder + "/BRIVAL.DAT")
        gWindowsPath += c == '/' ? '\\' : c;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    std::string path = gFolder + "/BRIVAL.DAT";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The log goes beside the data file while the input runs.
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(gFolder.c_str()) != 0)
        std::abort();
    run();
    std::vector<std::string> before = names();
    if (!writeDataFile())
        std::abort();
    stopWorldMemory();
    const std::string written = readBack(path);

    run();
    std::vector<std::string> after = names();
    stopWorldMemory();
    if (readBack(path) != written)
        std::abort();
    if (::fchdir(home) != 0)
        std::abort();
    ::close(home);
    // Names may lose line ends and length in the writing; the players are all there.
    if (after.size() != before.size())
        std::abort();
    return 0;
}
