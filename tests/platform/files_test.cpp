// Files: Windows paths, attributes, listings, handles and disk space.
#include "temptree.h"
#include "win/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace win;

namespace {

// Reads a whole file through the layer under test, not through the host. Any open that fails gives
// the marker "<missing>", whether the path is absent or names a folder.
std::string contentOf(const std::string& winPath) {
    int fd = _open(winPath.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return "<missing>";
    std::string out;
    char buf[64];
    int n;
    // Goes on until _read answers 0 at the end or -1 on an error. The buffer is small, so a file
    // longer than 64 bytes takes several rounds.
    while ((n = _read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    _close(fd);
    return out;
}

// Names come back in the order the search gives them, with no sorting here, so the tests can check
// that order. dirs, when given, gets one flag per name at the same index.
std::vector<std::string> listing(const std::string& pattern, std::vector<bool>* dirs = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled data with the first match, so the body must run before
    // FindNextFileA is called.
    do {
        names.emplace_back(data.cFileName);
        if (dirs)
            dirs->push_back((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

// Builds a small tree, makes its Data/Sub the current folder and maps drive D to its cd folder.
// Both the current folder and the drive belong to the whole process, so TearDown has to undo them.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("Data/Sub/File.TXT", "file");
        // Differs from the folder "Data" in case alone, so the tree needs a host file system that
        // tells case apart. Looking up "data" must find this file, and "DATA/sub" must still find
        // the folder.
        tree.write("data", "plain file named like the folder");
        tree.write("RSC/a.rsc", "A");
        tree.write("RSC/B.RSC", "B");
        // A folder that looks like a file by its extension: listings must show it with its flag,
        // and opening it must fail.
        tree.mkdir("RSC/Folder.rsc");
        tree.write("cd/RSC/c.rsc", "on the cd");
        ASSERT_EQ(::getcwd(saved, sizeof saved), saved);
        ASSERT_EQ(::chdir(tree.host("Data/Sub").c_str()), 0);
        setDriveFolder('D', tree.host("cd").c_str());
    }
    void TearDown() override {
        setDriveFolder('D', nullptr);
        // The process has to leave the tree before the member tree is destroyed, which happens
        // after this method.
        ASSERT_EQ(::chdir(saved), 0);
    }
    TempTree tree;
    char saved[4096];
};

TEST_F(FilesTest, TranslatesWindowsPathsWhenOpening) {
    struct Case {
        std::string path;
        std::string content;
    };
    // The relative cases start in Data/Sub, so two steps up reach the root of the tree. For the
    // network path, substr(2) cuts off "C:" and leaves one leading backslash; the one put before
    // it makes two.
    const std::vector<Case> cases = {
        {tree.win("Data/Sub/File.TXT"), "file"},
        {tree.win("DATA/sub/file.txt"), "file"}, // mixed case, through the folder
        {tree.win("RSC/A.RSC"), "A"},            // the folder as spelt, the name in its case
        {tree.win("data"), "plain file named like the folder"},
        {"file.txt", "file"},        // relative to the current folder
        {"..\\..\\rsc\\A.RSC", "A"}, // "..\" and case
        {"..\\..\\RSC\\b.rsc", "B"},
        {"D:\\rsc\\C.RSC", "on the cd"}, // the mapped CD drive
        {"d:\\RSC\\c.rsc", "on the cd"},
        {"E:\\RSC\\c.rsc", "<missing>"},                       // unmapped drive
        {"\\" + tree.win("RSC/a.rsc").substr(2), "<missing>"}, // a network path
        {tree.win("RSC/missing.rsc"), "<missing>"},
        {tree.win("RSC/Folder.rsc"), "<missing>"}, // a folder is not a file
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentOf(c.path), c.content) << c.path;
}

TEST_F(FilesTest, AttributesAndStat) {
    EXPECT_EQ(GetFileAttributesA(tree.win("rsc/folder.RSC").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    // Masked with the folder bit, because a file may carry other attributes that do not matter
    // here.
    EXPECT_EQ(GetFileAttributesA(tree.win("rsc/a.rsc").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(GetFileAttributesA("Z:\\x"), INVALID_FILE_ATTRIBUTES);
    StatInfo info{};
    // The name is relative and in another case than on disk. It still finds File.TXT, whose
    // content "file" is 4 bytes long.
    ASSERT_EQ(_stat("FILE.txt", &info), 0);
    EXPECT_EQ(info.size, 4);
    EXPECT_FALSE(info.directory);
    EXPECT_EQ(_stat("nothing.txt", &info), -1);
}

TEST_F(FilesTest, CurrentAndFullPaths) {
    char buf[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
    EXPECT_EQ(std::string(buf), tree.win("Data/Sub"));
    struct Case {
        const char* in;
        std::string out;
    };
    // The results are worked out from the text of the path, and the files need not exist: there is
    // no Data/RSC in the tree. A path with a leading backslash gets the current drive, and a
    // network path is left as it is.
    const std::vector<Case> cases = {
        {"x.rsc", tree.win("Data/Sub/x.rsc")},    {"..\\RSC\\x.rsc", tree.win("Data/RSC/x.rsc")},
        {".\\a\\.\\b", tree.win("Data/Sub/a/b")}, {"\\top\\f", "C:\\top\\f"},
        {"D:\\RSC\\c.rsc", "D:\\RSC\\c.rsc"},     {"\\\\server\\share\\f", "\\\\server\\share\\f"},
    };
    for (const Case& c : cases) {
        char* part = nullptr;
        DWORD n = GetFullPathNameA(c.in, sizeof buf, buf, &part);
        EXPECT_EQ(std::string(buf), c.out) << c.in;
        // On success the count leaves out the closing zero. When the buffer is too small, the
        // answer below includes it, hence the + 1 there.
        EXPECT_EQ(n, c.out.size());
    }
    // A buffer too small answers the size needed.
    EXPECT_EQ(GetFullPathNameA("x.rsc", 4, buf, nullptr), tree.win("Data/Sub/x.rsc").size() + 1);
    // The drive test callers make on the second character.
    GetFullPathNameA("\\\\server\\f", sizeof buf, buf, nullptr);
    EXPECT_NE(buf[1], ':');
}

TEST_F(FilesTest, ListingsAreInNameOrderWithFoldersFlagged) {
    std::vector<bool> dirs;
    // The order is by byte value, where capitals come before small letters: "B", "F", then "a".
    // The entries "." and ".." are not listed.
    EXPECT_EQ(listing(tree.win("rsc") + "\\*.*", &dirs),
              (std::vector<std::string>{"B.RSC", "Folder.rsc", "a.rsc"}));
    EXPECT_EQ(dirs, (std::vector<bool>{false, true, false}));
    // The pattern matches names regardless of case, so "*.RSC" finds a.rsc as well.
    EXPECT_EQ(listing(tree.win("RSC/*.RSC")),
              (std::vector<std::string>{"B.RSC", "Folder.rsc", "a.rsc"}));
    EXPECT_EQ(listing(tree.win("RSC/a.*")), (std::vector<std::string>{"a.rsc"}));
    EXPECT_TRUE(listing(tree.win("RSC/*.wav")).empty());
    EXPECT_TRUE(listing("Q:\\*.*").empty());
    // A file added after a listing shows in the next one and opens.
    tree.write("RSC/Late.rsc", "late");
    // The folder has been listed before, so this fails if an old listing is kept and used again.
    EXPECT_EQ(listing(tree.win("RSC/l*")), (std::vector<std::string>{"Late.rsc"}));
    EXPECT_EQ(contentOf(tree.win("rsc/LATE.RSC")), "late");
}

TEST_F(FilesTest, HandlesReadWriteSeekAndDelete) {
    std::string path = tree.win("Out/New.bin");
    tree.mkdir("out");
    // "Out" is spelt in another case than on the disk: the folder is still found.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(tree.readText("out/New.bin"), "0123456789");

    // The read below starts at offset 6 with 16 bytes, although Windows asks for whole sectors
    // with FILE_FLAG_NO_BUFFERING. The layer must accept the flag without that demand.
    h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    // 16 bytes were asked for, but from offset 6 of 10 only 4 remain. The buffer was zeroed, so
    // those 4 end as a string.
    EXPECT_EQ(done, 4u);
    EXPECT_STREQ(buf, "6789");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(done, 0u); // end of file is not an error
    CloseHandle(h);

    EXPECT_EQ(CreateFileA(tree.win("nope.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                          nullptr),
              INVALID_HANDLE_VALUE);
    // The error has to be read straight after the failed open, before another call can replace it.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 1, &done, nullptr));
    EXPECT_TRUE(DeleteFileA(tree.win("OUT/new.BIN").c_str()));
    EXPECT_FALSE(tree.exists("out/New.bin"));
    EXPECT_FALSE(DeleteFileA(tree.win("out/New.bin").c_str()));
}

TEST_F(FilesTest, DiskFreeSpace) {
    DWORD perCluster = 0, sector = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &perCluster, &sector, &freeClusters, &total));
    EXPECT_EQ(sector, 512u);
    EXPECT_GT(total, 0u);
    setDiskSectorSize(2048);
    ASSERT_TRUE(GetDiskFreeSpaceA("D:\\", &perCluster, &sector, &freeClusters, &total));
    EXPECT_EQ(sector, 2048u);
    // The sector size is a setting of the whole process. Left at 2048, it would reach later tests
    // that expect 512.
    setDiskSectorSize(0);
    // A drive that does not exist fails instead of answering zero.
    EXPECT_FALSE(GetDiskFreeSpaceA("E:\\", &perCluster, &sector, &freeClusters, &total));
}

// The host's write and flush, as a test puts them in place: it counts the flushes of files
// and of folders, and fails writes or flushes as told.
struct Disk {
    // Flushes are counted even when they are made to fail, since diskSync counts before it looks
    // at syncError.
    int fileSyncs = 0;
    int folderSyncs = 0;
    int writeError = 0; // errno of the next write (-1: it takes nothing more)
    // Unlike a single failure, this holds for all flushes until it is set back to 0.
    int syncError = 0;
};
// Global because the layer calls diskWrite and diskSync as plain functions. Tests reset it whole
// to start from a disk without faults.
Disk gDisk;
// Stands in for the host's write. A negative writeError takes 0 bytes, a positive one fails with
// that errno, and 0 writes for real.
LONG_PTR diskWrite(int fd, const void* bytes, std::size_t count) {
    if (gDisk.writeError < 0)
        return 0;
    if (gDisk.writeError > 0) {
        errno = gDisk.writeError;
        return -1;
    }
    // At most 3 bytes per call, so ten bytes take four calls of 3, 3, 3 and 1. A caller that does
    // not go on after a short write would leave the file cut off.
    return ::write(fd, bytes, count < 3 ? count : 3); // short writes
}
int diskSync(int fd) {
    struct stat st;
    // The conditional picks which of the two counters to increase. A handle that fstat cannot read
    // counts as a file.
    ++(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? gDisk.folderSyncs : gDisk.fileSyncs);
    if (gDisk.syncError) {
        errno = gDisk.syncError;
        return -1;
    }
    return 0;
}

class SafeReplace : public ::testing::Test {
protected:
    void SetUp() override {
        gDisk = Disk{};
        setHostFileCallsForTesting(diskWrite, diskSync);
    }
    void TearDown() override { setHostFileCallsForTesting(nullptr, nullptr); }
    // Writes text to a new file through the layer: the last error, or 0.
    DWORD writeNew(const std::string& rel, const std::string& text, HANDLE templateFile = nullptr) {
        HANDLE h = CreateFileA(tree.win(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, templateFile);
        if (h == INVALID_HANDLE_VALUE)
            return GetLastError();
        DWORD done = 0;
        // The && skips the flush after a failed write, so the error read below is still that of
        // the write.
        BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
                  FlushFileBuffers(h);
        // Read before CloseHandle, which could change the last error.
        DWORD error = ok ? 0 : GetLastError();
        EXPECT_TRUE(CloseHandle(h));
        return error;
    }
    TempTree tree;
};

TEST_F(SafeReplace, WriteFlushAndMoveInPlace) {
    tree.write("BRIVAL.DAT", "old");
    ::chmod(tree.host("BRIVAL.DAT").c_str(), 0640);
    // The old file's permissions go to the new one through the template.
    HANDLE model = CreateFileA(tree.win("brival.dat").c_str(), 0, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(model, INVALID_HANDLE_VALUE);
    // Opened with access 0, the handle still tells the size and can serve as a template, but the
    // read below must fail.
    EXPECT_EQ(GetFileSize(model, nullptr), 3u);
    DWORD done = 0;
    char byte;
    EXPECT_FALSE(ReadFile(model, &byte, 1, &done, nullptr)) << "access 0 reads nothing";
    EXPECT_EQ(writeNew("BRIVAL.DAT.tmp", "new bytes", model), 0u);
    CloseHandle(model);
    EXPECT_EQ(gDisk.fileSyncs, 1);
    struct stat st;
    ASSERT_EQ(::stat(tree.host("BRIVAL.DAT.tmp").c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Without leave to replace, the target stays.
    EXPECT_FALSE(MoveFileExA(tree.win("BRIVAL.DAT.tmp").c_str(), tree.win("BRIVAL.DAT").c_str(),
                             MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(tree.readText("BRIVAL.DAT"), "old");
    EXPECT_FALSE(MoveFileExA(tree.win("BRIVAL.DAT.tmp").c_str(), tree.win("BRIVAL.DAT").c_str(),
                             MOVEFILE_REPLACE_EXISTING | 0x2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The two refused moves must not have flushed a folder, even though the first asked for
    // write-through.
    EXPECT_EQ(gDisk.folderSyncs, 0);

    // The target is spelt in another case than on disk. The move has to replace the existing
    // BRIVAL.DAT and not put a second file beside it.
    ASSERT_TRUE(MoveFileExA(tree.win("BRIVAL.DAT.tmp").c_str(), tree.win("brival.DAT").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(tree.readText("BRIVAL.DAT"), "new bytes");
    EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
    EXPECT_EQ(gDisk.folderSyncs, 1) << "write-through flushes the folder";
    // A flush of the folder that fails does not undo the move.
    gDisk.syncError = EIO;
    tree.write("other", "x");
    // By the time the folder is flushed, the file has its new name. Answering failure would tell
    // the caller that nothing had moved.
    EXPECT_TRUE(
        MoveFileExA(tree.win("other").c_str(), tree.win("moved").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(tree.readText("moved"), "x");
    EXPECT_FALSE(MoveFileExA(tree.win("gone").c_str(), tree.win("moved").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SafeReplace, FailuresAreTheHostsReasons) {
    struct Case {
        const char* what;
        int writeError;
        int syncError;
        DWORD error;
    };
    // In each row, writeError comes before syncError. The row with both at 0 sets no fault, so it
    // expects success. The last row shows the fallback: the host's errno is kept in the code,
    // marked by ERROR_HOST_FLAG.
    const Case cases[] = {
        {"an I/O error", EIO, 0, ERROR_IO_DEVICE},
        {"a write without a reason", 0, 0, 0},
        {"a full disk", -1, 0, ERROR_DISK_FULL},
        {"a quota", EDQUOT, 0, ERROR_DISK_QUOTA_EXCEEDED},
        {"a failed flush", 0, EIO, ERROR_IO_DEVICE},
        {"a reason Windows has no code for", ENOLINK, 0, ERROR_HOST_FLAG | ENOLINK},
    };
    for (const Case& c : cases) {
        // Names the case in any failure reported from within writeNew too, where c is not known.
        SCOPED_TRACE(c.what);
        gDisk.writeError = c.writeError;
        gDisk.syncError = c.syncError;
        EXPECT_EQ(writeNew("file", "0123456789"), c.error);
    }
    // Clears the fault left by the last case, so that the failures below come from the paths
    // themselves.
    gDisk = Disk{};
    tree.mkdir("folder");
    EXPECT_EQ(writeNew("folder", "x"), ERROR_DIRECTORY_NOT_SUPPORTED);
    EXPECT_EQ(writeNew("missing/file", "x"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(FlushFileBuffers(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// FormatMessageA answers the number of characters written, and 0 on failure. In that case text was
// not filled, so the marker is returned instead.
std::string systemText(DWORD code) {
    char text[256];
    return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                          0, text, sizeof text, nullptr)
               ? text
               : "<none>";
}

TEST(ErrorTexts, EveryHostFailureHasItsOwnCodeAndText) {
    // Each host error a file call can report comes back as its own text, under its own code.
    TempTree tree;
    HANDLE f =
        CreateFileA(tree.win("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    setHostFileCallsForTesting(diskWrite, diskSync);
    std::vector<DWORD> codes;
    for (int e = 1; e < 134; ++e) {
        // diskWrite would go on answering EINTR, so a layer that repeats the write would not come
        // out of it.
        if (e == EINTR)
            continue; // an interrupted write is made again
        gDisk = Disk{};
        gDisk.writeError = e;
        DWORD done = 0;
        EXPECT_FALSE(WriteFile(f, "x", 1, &done, nullptr));
        const DWORD code = GetLastError();
        EXPECT_EQ(systemText(code), std::strerror(e)) << e;
        // No two errors may share a code, or the text for one could be shown for the other. A new
        // entry in the mapping must therefore not reuse a code.
        EXPECT_EQ(std::find(codes.begin(), codes.end(), code), codes.end()) << e;
        codes.push_back(code);
    }
    setHostFileCallsForTesting(nullptr, nullptr);
    CloseHandle(f);
    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED), "Permission denied");
    EXPECT_EQ(systemText(ERROR_DIRECTORY_NOT_SUPPORTED), "Is a directory");
    EXPECT_EQ(systemText(ERROR_SUCCESS), "Success");
    EXPECT_EQ(systemText(ERROR_NO_MORE_FILES), "<none>");
    // Still the error of the FormatMessageA call inside the check above, which found no text for
    // its code.
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    char small[4];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_ACCESS_DENIED, 0, small, sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The same small buffer, but without FORMAT_MESSAGE_IGNORE_INSERTS. The error differs from the
    // one before, which shows that the flags are refused before the size matters.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small,
                             sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ErrorMode, AnswersThePreviousMode) {
    UINT before = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // Does two things: its answer proves that the first call took effect, and its argument puts
    // the earlier mode back for the rest of the process.
    EXPECT_EQ(SetErrorMode(before), SEM_NOOPENFILEERRORBOX);
}

} // namespace
