/*
 * Gives each object its own new folder under the system's temporary directory, turns relative
 * names into host paths or Windows paths on C:, and deletes the folder with its contents when the
 * object goes.
 */
#include "temptree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempTree::TempTree() {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and root_ can
    // be set only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "brival-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
}

TempTree::~TempTree() {
    // With an error code, remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::string TempTree::host(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string windowsPath(const std::string& host) {
    std::string out = "C:";
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

std::string TempTree::win(const std::string& rel) const {
    return windowsPath(host(rel));
}

void TempTree::mkdir(const std::string& rel) const {
    std::filesystem::create_directories(host(rel));
}

void TempTree::write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p(host(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempTree::read(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempTree::exists(const std::string& rel) const {
    return std::filesystem::exists(host(rel));
}
