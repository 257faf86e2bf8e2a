// A temporary folder that is the current folder while it lives. Paths are relative to it.
#pragma once

#include <string>

class GameTree {
public:
    GameTree();
    ~GameTree();
    GameTree(const GameTree&) = delete;
    GameTree& operator=(const GameTree&) = delete;

    std::string host(const std::string& rel) const;
    // "C:\...\rel" (a trailing "\" for an empty rel).
    std::string win(const std::string& rel) const;
    void mkdir(const std::string& rel) const;
    void write(const std::string& rel, const std::string& bytes) const;
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    void remove(const std::string& rel) const;

private:
    std::string root_;
    std::string saved_;
};
