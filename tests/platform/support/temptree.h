// A temporary folder tree for file tests, removed at the end.
#pragma once

#include <string>

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // Host path of a relative path ("a/b").
    std::string host(const std::string& rel) const;
    // Windows form of the host path ("C:\tmp\...\a\b").
    std::string win(const std::string& rel) const;
    void mkdir(const std::string& rel) const;
    void write(const std::string& rel, const std::string& bytes) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Windows form of a host path.
std::string windowsPath(const std::string& host);
