// A temporary folder that is the current folder while it lives, for tests of files,
// search paths, libraries and caches. Paths are relative to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileTree {
public:
    FileTree();
    ~FileTree();
    FileTree(const FileTree&) = delete;
    FileTree& operator=(const FileTree&) = delete;

    std::string host(const std::string& rel) const;
    // "C:\...\rel" for a path inside the tree.
    std::string win(const std::string& rel) const;
    void mkdir(const std::string& rel) const;
    void write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const;
    void write(const std::string& rel, const std::string& text) const;
    std::vector<std::uint8_t> read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;

private:
    std::string root_;
    std::string saved_;
};

// Bytes (i * 7 + seed) & 0xFF, a pattern that shows any misplaced byte.
std::vector<std::uint8_t> patternBytes(std::size_t count, unsigned seed = 0);
