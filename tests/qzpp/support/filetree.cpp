/*
 * Gives a test a temporary folder of its own and makes it the current folder until the object
 * dies. The constructor creates the folder and enters it, and the file methods turn relative names
 * into paths below it through host(). The current folder belongs to the whole process, so nested
 * trees must be destroyed in reverse order.
 */
#include "filetree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

FileTree::FileTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brival-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl holds the real name only after this call.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    saved_ = std::filesystem::current_path().string();
    std::filesystem::current_path(root_);
}

FileTree::~FileTree() {
    // The old folder is restored before the tree is deleted, and error codes keep the destructor
    // from throwing.
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
    std::filesystem::remove_all(root_, ec);
}

std::string FileTree::host(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string FileTree::win(const std::string& rel) const {
    std::string out = "C:";
    for (char c : host(rel))
        out += c == '/' ? '\\' : c;
    return out;
}

void FileTree::mkdir(const std::string& rel) const {
    std::filesystem::create_directories(host(rel));
}

void FileTree::write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path p(host(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void FileTree::write(const std::string& rel, const std::string& text) const {
    write(rel, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> FileTree::read(const std::string& rel) const {
    // A file that cannot be opened reads as an empty vector.
    std::ifstream in(host(rel), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool FileTree::exists(const std::string& rel) const {
    return std::filesystem::exists(host(rel));
}

void FileTree::remove(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::remove(host(rel), ec);
}

std::vector<std::uint8_t> patternBytes(std::size_t count, unsigned seed) {
    std::vector<std::uint8_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
    return out;
}
