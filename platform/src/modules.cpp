// Shared objects loaded as modules of code. Only the program's own folder holds code: any
// other file (the game's content among them) is read as data or refused, never run.
#include "modules.h"

#include "win/files.h"
#include "win/user.h"

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace win::detail {
namespace {

struct CodeModule {
    void* library;
    int loads;
};
std::mutex gMutex;
std::map<void*, CodeModule*> gModules; // by the loader's handle

// A path made absolute and without "." and ".." components, by its text alone.
std::string absolute(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return {};
        whole = std::string(here) + "/" + whole;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= whole.size();) {
        std::size_t end = whole.find('/', at);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// The folder of the program, as the host names it ("/usr/lib/brivalos").
std::string programFolder() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

bool isSharedObject(const std::string& host) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char magic[4] = {};
    const bool elf = ::read(fd, magic, sizeof magic) == 4 && std::memcmp(magic,
                                                                         "\x7f"
                                                                         "ELF",
                                                                         4) == 0;
    ::close(fd);
    return elf;
}

} // namespace

bool loadCodeModule(LPCSTR name, HMODULE& module) {
    module = nullptr;
    std::string host;
    if (!name || !toHostPath(name, host))
        return false;
    static const std::string folder = programFolder(); // the program does not move
    const std::string path = absolute(host);
    if (folder.empty() || path.compare(0, folder.size() + 1, folder + "/") != 0 ||
        !isSharedObject(path))
        return false;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return true;
    }
    std::lock_guard lock(gMutex);
    CodeModule*& entry = gModules[library];
    if (!entry)
        entry = new CodeModule{library, 0};
    ++entry->loads; // each load holds one reference of the loader's
    module = reinterpret_cast<HMODULE>(entry);
    return true;
}

bool freeCodeModule(HMODULE module) {
    void* library = nullptr;
    {
        std::lock_guard lock(gMutex);
        auto it = gModules.begin();
        while (it != gModules.end() && reinterpret_cast<HMODULE>(it->second) != module)
            ++it;
        if (it == gModules.end())
            return false;
        library = it->first;
        if (--it->second->loads == 0) {
            delete it->second;
            gModules.erase(it);
        }
    }
    // Outside the lock: closing runs the module's destructors, which may call the layer.
    ::dlclose(library);
    return true;
}

FARPROC codeModuleProc(HMODULE module, LPCSTR name) {
    if (!name || IS_INTRESOURCE(name))
        return nullptr;
    std::lock_guard lock(gMutex);
    for (const auto& [library, entry] : gModules)
        if (reinterpret_cast<HMODULE>(entry) == module)
            return reinterpret_cast<FARPROC>(::dlsym(library, name));
    return nullptr;
}

} // namespace win::detail
