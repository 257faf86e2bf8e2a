// Temporary folder trees for tests of files, search paths, libraries and caches: made empty,
// removed with everything in them at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempTree {
public:
    TempTree();
    virtual ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Host path of a relative path ("a/b"); the root for "".
    std::string host(const std::string& rel) const;
    // Windows form of the host path ("C:\tmp\...\a\b").
    std::string win(const std::string& rel) const;
    void mkdir(const std::string& rel) const;
    // Writes a file, making its folders.
    void write(const std::string& rel, const std::vector<std::uint8_t>& bytes) const;
    void write(const std::string& rel, const std::string& text) const;
    std::vector<std::uint8_t> read(const std::string& rel) const;
    std::string readText(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// A temporary tree that is the current folder while it lives (relative paths land in it).
class FileTree : public TempTree {
public:
    FileTree();
    ~FileTree() override;

private:
    std::string saved_;
};

// Windows form of a host path.
std::string windowsPath(const std::string& host);
// Bytes (i * 7 + seed) & 0xFF, a pattern that shows any misplaced byte.
std::vector<std::uint8_t> patternBytes(std::size_t count, unsigned seed = 0);
