// Resources of a module: a resource file (a library loaded by name, or the
// program's own module) and one resource of it.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <vector>

class QZRes;

class QZResFile {
public:
    // A null or empty name stands for the program's own module.
    explicit QZResFile(const char* name);
    ~QZResFile();
    QZResFile(const QZResFile&) = delete;
    QZResFile& operator=(const QZResFile&) = delete;

    // The numbered ids of one type (masked with 0x7FFF), in enumeration order; the array
    // belongs to the module until the next call.
    static void getResourceIds(QZResFile* file, const char* type, std::int16_t** ids,
                               std::int32_t* count);
    // The type names, an array of count names and a null entry; owned until the next call.
    static void getResourceTypes(QZResFile* file, char*** names, std::int32_t* count);
    // The standard number of a type name (as MAKEINTRESOURCE), or the name itself.
    static const char* typeNumberOf(const char* type);
    // The standard name of a number, or the value itself.
    static const char* typeNameOf(const char* type);
    // Frees the enumeration results and the default file (the module's closing function).
    static void closeModule();
    // The file of the program's own module, made on first need.
    static QZResFile* defaultFile();
    // Whether a file still exists (null, the program's own module, always does).
    static bool isLive(const QZResFile* file);

    std::vector<QZRes*> resources; // attached, not owned
    std::int32_t status;           // 0 open, 7 not found, 5 not loadable
    win::HMODULE module;           // null: the program's own module
    char* name;                    // kept only when open

private:
    friend class QZRes;
};

class QZRes {
public:
    QZRes(std::int32_t id, const char* type, QZResFile* file);
    ~QZRes();
    QZRes(const QZRes&) = delete;
    QZRes& operator=(const QZRes&) = delete;

    std::int32_t lock(void** data);
    std::int32_t unlock();
    bool isLocked();

    struct Info {
        std::int32_t found;
        std::int32_t size;
    };
    static Info getInfo(std::int32_t id, const char* type, QZResFile* file);

    static bool lockOnLoad;

    std::int32_t status; // 1 not found, 0 loaded, 3 nothing to lock, 4 unlock failed
    win::HGLOBAL handle;
    std::int32_t lockCount;
    QZResFile* file; // null once its file was deleted
    std::uint32_t size;

private:
    friend class QZResFile;
    win::HRSRC found_ = nullptr;
    win::HMODULE orphanOf_ = nullptr; // the module of its deleted file, unloaded by the last
};
