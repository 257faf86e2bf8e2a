/*
 * Gives a test its own temporary folder as the working directory, so relative paths land there,
 * and removes it at the end. The working directory is process-wide, so nested trees must end in
 * reverse order.
 */
#include "gametree.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

GameTree::GameTree() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brival-game-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl then holds the real path.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    saved_ = std::filesystem::current_path().string();
    std::filesystem::current_path(root_);
}

GameTree::~GameTree() {
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
    std::filesystem::remove_all(root_, ec);
}

std::string GameTree::host(const std::string& rel) const {
    return rel.empty() ? root_ : root_ + "/" + rel;
}

std::string GameTree::win(const std::string& rel) const {
    std::string out = "C:";
    for (char c : host(rel))
        out += c == '/' ? '\\' : c;
    // The root alone ends in a backslash: /tmp/x gives C:\tmp\x\, while "a/b" gives C:\tmp\x\a\b.
    if (rel.empty())
        out += '\\';
    return out;
}

void GameTree::mkdir(const std::string& rel) const {
    std::filesystem::create_directories(host(rel));
}

void GameTree::write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p(host(rel));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string.
std::string GameTree::read(const std::string& rel) const {
    std::ifstream in(host(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool GameTree::exists(const std::string& rel) const {
    return std::filesystem::exists(host(rel));
}

void GameTree::remove(const std::string& rel) const {
    std::error_code ec;
    std::filesystem::remove_all(host(rel), ec);
}
