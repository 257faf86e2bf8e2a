// The players' data file over arbitrary bytes: read at start and on activation, then written.
// A damaged file stays byte for byte and the write goes to the side file; what the writer
// writes is always a whole file, reads back with the players that the first run had, and
// writing it again gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "win/files.h"
#include "win/msgbox.h"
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

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A folder in memory where there is one: a rename over a file on ext4 flushes it.
    const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "brival-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    gFolder = tmpl;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    // Durability is not what is tested here: no flush to the disk per input.
    win::setHostFileCallsForTesting(nullptr, [](int) { return 0; });
    // The alerts of a damaged file answer themselves.
    win::setMessageBoxHandler([](win::HWND, win::LPCSTR, win::LPCSTR, win::UINT) { return 1; });
    gWindowsPath = "C:";
    for (char c : gFolder + "/BRIVAL.DAT")
        gWindowsPath += c == '/' ? '\\' : c;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string path = gFolder + "/BRIVAL.DAT";
    const std::string side = path + ".saved";
    std::remove(side.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);

    // The log goes beside the data file while the input runs.
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(gFolder.c_str()) != 0)
        std::abort();
    run();
    const bool damaged = !dataFileDamage().empty();
    const std::vector<std::string> before = names();
    check(writeDataFile());
    stopWorldMemory();
    // A damaged file is left as it was; the players go to the side file.
    check(!damaged || readBack(path) == input);
    const std::string written = readBack(damaged ? side : path);
    const DataFileScan scan = scanDataFile(written);
    check(scan.whole);

    run();
    const std::vector<std::string> after = names();
    check(writeDataFile());
    stopWorldMemory();
    check(readBack(damaged ? side : path) == written);
    if (::fchdir(home) != 0)
        std::abort();
    ::close(home);
    // Names lose line ends and length in the writing; then the first of each name is kept.
    std::vector<std::string> expected;
    std::unordered_set<std::string> seen;
    for (const std::string& name : before)
        if (seen.insert(asDataLine(name)).second)
            expected.push_back(asDataLine(name));
    check(after == expected);
    return 0;
}
