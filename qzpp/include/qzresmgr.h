// The resource manager: which registered file holds resource N of type T, and a stream on it.
//
// Files are registered with their resources, by type, in tables of (id, file) sorted by id and
// searched by bisection; the first active file that holds an id supplies it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QZIStream;
class QZResFile;

// One registration record: a 16-bit id and a type name.
struct QZResMgrEntry {
    std::int16_t id;
    const char* type;
};

class QZResMgrFile {
public:
    virtual ~QZResMgrFile();
    virtual QZIStream* openStream(std::int16_t id, const char* type, std::int32_t bufSize) = 0;
    virtual void getResourceTypes(char*** names, std::int32_t* count) = 0;
    virtual void getResourceIds(const char* type, std::int16_t** ids, std::int32_t* count) = 0;

    // Registers entries in the type tables (groups of one type, in first-occurrence order).
    void addToResTypeList(const QZResMgrEntry* entries, std::int32_t count);
    // Registers what the file lists of itself.
    void addOwnResources();

    std::int32_t useCount = 0;
    std::int32_t activationCount = 0;
    char* name;

protected:
    explicit QZResMgrFile(const char* name);
    QZResMgrFile(const QZResMgrFile&) = delete;
    QZResMgrFile& operator=(const QZResMgrFile&) = delete;
};

class QZResMgrFileDLL16 : public QZResMgrFile {
public:
    explicit QZResMgrFileDLL16(const char* name) : QZResMgrFile(name) {}
    QZIStream* openStream(std::int16_t id, const char* type, std::int32_t bufSize) override;
    void getResourceTypes(char*** names, std::int32_t* count) override;
    void getResourceIds(const char* type, std::int16_t** ids, std::int32_t* count) override;
};

class QZResMgrFileRes : public QZResMgrFile {
public:
    explicit QZResMgrFileRes(const char* name);
    ~QZResMgrFileRes() override;
    QZIStream* openStream(std::int16_t id, const char* type, std::int32_t bufSize) override;
    void getResourceTypes(char*** names, std::int32_t* count) override;
    void getResourceIds(const char* type, std::int16_t** ids, std::int32_t* count) override;

    QZResFile* resFile;
};

struct QZResMgrResType {
    struct Entry {
        std::int16_t id;
        QZResMgrFile* file;
    };
    std::int32_t count = 0;
    std::vector<Entry> entries;
    char* typeName = nullptr;
    bool sorted = false;
};

inline constexpr std::int32_t kQZResMgrMaxEntries = 8192;
inline constexpr std::int32_t kQZResMgrMaxTextTable = 65536;

void QZResMgrUseDLL16(const char* name, bool activate);
void QZResMgrUseDLL16(const char* name, QZIStream* textTable, bool activate);
void QZResMgrUseDLL16(const char* name, const QZResMgrEntry* table, bool activate);
void QZResMgrUseDLL16(const char* name, const QZResMgrEntry* table, std::int32_t count,
                      bool activate);
void QZResMgrUseRes(const char* name, bool activate);
void QZResMgrUseRes(const char* name, QZIStream* textTable, bool activate);
void QZResMgrUseRes(const char* name, const QZResMgrEntry* table, bool activate);
void QZResMgrUseRes(const char* name, const QZResMgrEntry* table, std::int32_t count,
                    bool activate);
void QZResMgrActivate(const char* name);
void QZResMgrDeactivate(const char* name);
void QZResMgrStopUsing(const char* name, bool deactivate);
QZResMgrFile* QZResMgrFindFile(std::int32_t id, const char* type);
QZIStream* QZResMgrGetIStream(std::int32_t id, const char* type, std::int32_t bufSize);
std::int32_t QZResMgrGetIStreamInfo(std::int32_t id, const char* type);

// The registered file of a name (case-blind), or null; the type table of a name, or null.
QZResMgrFile* QZResMgrGetFile(const char* name);
QZResMgrResType* QZResMgrGetResType(const char* type);
// Reads a text table: lines of a decimal id and a type name. Bounded by length.
void QZResMgrReadTextTable(const char* text, std::int32_t length,
                           std::vector<std::pair<std::int16_t, std::string>>& out);
// Deletes every registered file (and so every table); for tests and tools.
void QZResMgrReset();
