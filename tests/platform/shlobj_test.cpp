// The user's own folders of the shell: the folder of user state, made private on demand.
#include "temptree.h"
#include "win/files.h"
#include "win/shlobj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

using namespace win;

namespace {

// Sets an environment variable for a scope (null unsets it).
class ScopedEnv {
public:
    // Saves the old value as a string, because the pointer from getenv may not survive the setenv
    // that follows. The name is kept only as a pointer, so it must outlive the object, while the
    // value is needed only during this call.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            had = true;
            previous = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had)
            ::setenv(name, previous.c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A copy would restore the variable a second time.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    // Tells a variable that was unset from one that was set but empty, so each is put back as it
    // was.
    bool had = false;
    std::string previous;
};

struct Answer {
    HRESULT result;
    std::string path;
};
Answer stateFolder(int flags, const char* sub = "brivalos") {
    // The marker shows whether the call wrote a path: if it fails and leaves the buffer alone, the
    // answer still reads "<untouched>".
    char path[MAX_PATH] = "<untouched>";
    const HRESULT hr = SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA | flags, nullptr,
                                                 SHGFP_TYPE_CURRENT, sub, path);
    return {hr, path};
}

TEST(ShellFolders, TheUsersStateFolderIsMadePrivateOnDemand) {
    TempTree tree;
    tree.write("plain", "a file, not a folder");
    ScopedEnv home("HOME", tree.host("home").c_str());
    {
        ScopedEnv state("XDG_STATE_HOME", tree.host("state").c_str());
        // Asked for, it is not made.
        Answer a = stateFolder(0);
        // S_FALSE reports that the folder does not exist, yet the path is still filled in.
        EXPECT_EQ(a.result, S_FALSE);
        EXPECT_EQ(a.path, tree.win("state/brivalos"));
        EXPECT_FALSE(tree.exists("state"));
        a = stateFolder(CSIDL_FLAG_CREATE);
        EXPECT_EQ(a.result, S_OK);
        EXPECT_EQ(a.path, tree.win("state/brivalos"));
        // The parent is checked as well as the subfolder, since both were created by the one call.
        // The mask drops the file type bits and leaves the permissions.
        for (const char* made : {"state", "state/brivalos"}) {
            struct stat st;
            ASSERT_EQ(::stat(tree.host(made).c_str(), &st), 0) << made;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
        }
        EXPECT_EQ(stateFolder(0).result, S_OK);
        EXPECT_EQ(stateFolder(0, nullptr).path, tree.win("state"));
    }
    // A null state unsets XDG_STATE_HOME, while a null home means the tree's own home folder.
    struct Case {
        const char* what;
        const char* state;
        const char* home;
        HRESULT result;
        std::string path;
    };
    const std::string plain = tree.host("plain");
    // A relative state path counts as none at all. In the third case HOME is a plain file, so no
    // folder can be made beneath it.
    const Case cases[] = {
        {"a relative state folder: the home's", "relative/state", nullptr, S_OK,
         tree.win("home/.local/state/brivalos")},
        {"no state folder: the home's", nullptr, nullptr, S_OK,
         tree.win("home/.local/state/brivalos")},
        {"a file in the way", nullptr, plain.c_str(), E_FAIL, "<untouched>"},
        {"no home either", nullptr, "", E_FAIL, "<untouched>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv state("XDG_STATE_HOME", c.state);
        // Hides the outer HOME for one round. Destructors run in reverse order, so the tree's home
        // is back before the next case.
        ScopedEnv otherHome("HOME", c.home ? c.home : tree.host("home").c_str());
        const Answer a = stateFolder(CSIDL_FLAG_CREATE);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.path, c.path);
    }
    // Only the user's state folder is known.
    char path[MAX_PATH];
    EXPECT_EQ(
        SHGetFolderPathAndSubDirA(nullptr, 0x0005, nullptr, SHGFP_TYPE_CURRENT, nullptr, path),
        E_FAIL);
}

} // namespace
