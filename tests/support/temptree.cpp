// Temporary folder trees for tests.
#include "temptree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Makes a uniquely named folder under the system's temporary directory and reads and writes files
// by paths relative to it until the destructor removes the tree. The file methods get their paths
// from host(), and the text forms of reading and writing go through the byte forms. FileTree also
// makes the folder the current one; its destructor runs before the base's, so the old folder is
// current again before the tree is deleted.
TempTree::TempTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brival-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
}

TempTree::~TempTree() {
    std::error_code ec;
    // The error_code form reports a failure in ec instead of throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(root_, ec);
}

std::string TempTree::host(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string TempTree::win(const std::string& rel) const {
    return windowsPath(host(rel));
}

void TempTree::mkdir(const std::string& rel) const {
    std::filesystem::create_directories(host(rel));
}

void TempTree::write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path p(host(rel));
    // Folders that already exist are no error here, so a second write into the same folder works.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void TempTree::write(const std::string& rel, const std::string& text) const {
    write(rel, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> TempTree::read(const std::string& rel) const {
    // A file that cannot be opened reads as no bytes, the same as an empty one; exists() tells
    // them apart.
    std::ifstream in(host(rel), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string TempTree::readText(const std::string& rel) const {
    const std::vector<std::uint8_t> bytes = read(rel);
    return std::string(bytes.begin(), bytes.end());
}

bool TempTree::exists(const std::string& rel) const {
    return std::filesystem::exists(host(rel));
}

void TempTree::remove(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::remove(host(rel), ec);
}

FileTree::FileTree() : saved_(std::filesystem::current_path().string()) {
    // saved_ was taken in the initializer list, before this change, and the base constructor has
    // already made the root.
    std::filesystem::current_path(root());
}

FileTree::~FileTree() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
}

std::string windowsPath(const std::string& host) {
    std::string out = "C:";
    // Only the slashes change: "/tmp/a" becomes "C:\tmp\a".
    for (char c : host)
        out += c == '/' ? '\\' : c;
    return out;
}

std::vector<std::uint8_t> patternBytes(std::size_t count, unsigned seed) {
    std::vector<std::uint8_t> out(count);
    // 7 is odd, so the values repeat only after 256 bytes. With seed 0 they start 0, 7, 14, and
    // byte 37 is 259 & 0xFF = 3.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return out;
}
