// The start-up checks with their decision table, the program's texts and the warnings.
#include "syscheck.h"

#include "gamecfg.h"
#include "gamelog.h"
#include "gametree.h"
#include "qzapp.h"
#include "win/headless.h"
#include "win/msgbox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The machine the checks see.
struct Machine {
    // These defaults pass the checks without a box, so a test changes only the finding it is
    // about.
    std::int32_t processor = 586;
    std::int64_t memory = 64 << 20;
    bool wave = true;
    std::int32_t width = 640, height = 480, depth = 8;
    bool modeSupported = true;
    bool ddrawLibrary = true;
    bool freeKnown = true;
    double freeBytes = 1e9;
};
// Global so that lambdas without captures can reach it, both those of the probe and the plain
// function pointers in the refusal table.
Machine gMachine;
// 1 lets a warning appear and 0 keeps it away. Looking up a name that is not there adds it as 0.
std::map<std::string, std::int32_t> gSwitches;

// The functions read gMachine when they are called, so a field changed after SetUp still counts in
// the next checkSystem.
SystemProbe fakeProbe() {
    return SystemProbe{
        [] { return gMachine.processor; },
        [] { return gMachine.memory; },
        [] { return gMachine.wave; },
        [] { return QZRect(0, 0, gMachine.width, gMachine.height); },
        [] { return gMachine.depth; },
        [] { return gMachine.modeSupported; },
        [] { return gMachine.ddrawLibrary; },
        [](const char*, double* bytes) {
            *bytes = gMachine.freeBytes;
            // The byte count is written even when the answer is "not known", so a checker has to
            // go by the returned flag and not by the number.
            return gMachine.freeKnown;
        },
    };
}

// The boxes take the texts in Windows-1252, as they are stored.
std::string storedText(std::int32_t id) {
    return loadTextResource(id);
}

class SysCheckTest : public ::testing::Test {
protected:
    // The table tests also call this by hand before each row, so it has to put back whatever a row
    // may have changed: the host, the settings, the machine and the switches. The tree is not
    // renewed, and its BRIVAL.INI stays until ini() writes the next one.
    void SetUp() override {
        host = &win::useHeadlessHost();
        resetGameConfig();
        gMachine = Machine{};
        gSwitches = {{"informResolutionWarning", 1},
                     {"informColorsWarning", 1},
                     {"informDirectDrawSwitchFailedWarning", 1},
                     {"informDirectDrawNotFoundWarning", 1}};
        setSystemProbe(fakeProbe());
        setWarningSwitches({[](const char* n) { return gSwitches[n]; },
                            [](const char* n, const char* v) { gSwitches[n] = std::atoi(v); }});
        startLogging();
    }
    // The probe and the switches are set outside the fixture object, so they would outlive it and
    // reach later tests in the same process.
    void TearDown() override {
        setSystemProbe(defaultSystemProbe());
        setWarningSwitches({});
        resetGameConfig();
    }
    void ini(const std::string& body) {
        // An empty body leaves just the section heading, which tests the default settings.
        tree.write("BRIVAL.INI", "[Brivalo Quests - CD]\n" + body);
    }
    std::string log() const { return tree.read("brivalog.txt"); }
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : host->boxes)
            out.push_back(b.text);
        return out;
    }

    GameTree tree;
    win::HeadlessHost* host = nullptr;
};

TEST_F(SysCheckTest, TextsAreTheProgramsOwnInWindows1252) {
    const std::string t1010 = loadTextResource(1010);
    // The escapes are single Windows-1252 bytes: AA is ª, E9 is é and ED is í. The second check
    // converts the same text to UTF-8.
    EXPECT_EQ(t1010,
              "Os Brivalos - 4\xAA S\xE9rie requer no m\xEDnimo um PC 486 para ser executado.");
    EXPECT_EQ(windows1252ToUtf8(t1010),
              "Os Brivalos - 4ª Série requer no mínimo um PC 486 para ser executado.");
    EXPECT_EQ(loadTextResource(1022), "N\xE3o h\xE1 espa\xE7o suficiente no Drive ");
    EXPECT_EQ(loadTextResource(1025), " e reinicie o programa.");
    // An id without a text yields a message containing "TEXT resource", so not finding those words
    // shows that the id has a text of its own.
    for (int id : {1001, 1002, 1010, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024,
                   1025, 1026, 1027})
        EXPECT_EQ(loadTextResource(id).find("TEXT resource"), std::string::npos) << id;

    EXPECT_EQ(loadTextResource(1999), "TEXT resource 1999 not found.");
    EXPECT_NE(log().find("ERROR: Warning message TEXT resource 1999 not found\n"),
              std::string::npos);
}

TEST_F(SysCheckTest, FatalTextIsAStopBoxWithTheDefaultCaption) {
    showFatalText(1026);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].text, storedText(1026));
    EXPECT_EQ(host->boxes[0].caption, "Error");
    EXPECT_EQ(host->boxes[0].type, win::MB_OK | win::MB_ICONHAND);
}

// The screen decisions under GDI and DirectDraw, with every warning answered "Continuar".
TEST_F(SysCheckTest, ScreenDecisionTable) {
    struct Case {
        const char* ini;
        std::int32_t width, height, depth;
        bool library, supported;
        // Result 1 lets the program go on and 0 refuses. Mode 2 stands for GDI and also for
        // DirectDraw in the upper left corner, 4 for DirectDraw on the full screen.
        std::int32_t result, mode;
        std::vector<std::int32_t> shown; // texts in the boxes, in order (labels left out)
        const char* logLine;
    };
    // Under GDI the size is judged before the depth: 1024 x 768 at 4 bits warns with 1015 and is
    // then refused with 1018, while 640 x 400 at 32 bits stops at 1016 and never gets to the
    // colours. When DirectDraw is asked for, 320 x 200 at 4 bits still passes, with the missing
    // library as the one warning, even though GDI is used in the end. The last row also has spaces
    // around "=" and a quoted value.
    const Case cases[] = {
        {"", 640, 480, 8, true, true, 1, 2, {}, "Using GDI\n"},
        {"UseDirectDraw=0\n", 800, 600, 8, true, true, 1, 2, {1015}, "Using GDI\n"},
        {"", 800, 600, 16, true, true, 1, 2, {1015, 1017}, "Using GDI\n"},
        {"", 640, 400, 8, true, true, 0, 0, {1016}, nullptr},
        {"", 640, 400, 32, true, true, 0, 0, {1016}, nullptr},
        {"", 640, 480, 4, true, true, 0, 0, {1018}, nullptr},
        {"", 1024, 768, 4, true, true, 0, 0, {1015, 1018}, nullptr},
        {"UseDirectDraw=1\n",
         320,
         200,
         4,
         false,
         false,
         1,
         2,
         {1002},
         "Warning: Trying to use DirectDraw, but unable to load DLL, using GDI\n"},
        {"UseDirectDraw=1\n",
         800,
         600,
         8,
         true,
         false,
         1,
         2,
         {1001},
         "Warning: Trying to use DirectDraw, but unable to switch to requested resolution and "
         "color depth, using GDI\n"},
        {"UseDirectDraw=1\n",
         800,
         600,
         8,
         true,
         true,
         1,
         2,
         {},
         "Displaying in upper left corner using DirectDraw\n"},
        {"UseDirectDraw = 1\nDisplayFullScreen=\"1\"\n",
         800,
         600,
         8,
         true,
         true,
         1,
         4,
         {},
         "Displaying Full Screen using DirectDraw\n"},
    };
    for (const Case& c : cases) {
        // Starts each row with no boxes left from the row before. It must come before ini() and
        // the changes to gMachine, which it would otherwise undo.
        SetUp();
        ini(c.ini);
        gMachine.width = c.width;
        gMachine.height = c.height;
        gMachine.depth = c.depth;
        gMachine.ddrawLibrary = c.library;
        gMachine.modeSupported = c.supported;
        std::vector<std::string> expected;
        for (std::int32_t id : c.shown) {
            expected.push_back(storedText(id));
            // A warning takes two boxes, its text and then the check box question, while the
            // refusals 1016 and 1018 take one. The row {1015, 1017} therefore expects 1015, 1027,
            // 1017, 1027.
            if (id != 1016 && id != 1018)
                expected.push_back(storedText(1027)); // the check box of a warning
        }
        // Starting at 0 means the refused rows accept either a written 0 or a mode left alone.
        std::int32_t mode = 0;
        EXPECT_EQ(checkSystem(&mode), c.result) << c.ini << c.width << "x" << c.height;
        EXPECT_EQ(mode, c.mode) << c.width;
        EXPECT_EQ(boxTexts(), expected) << c.ini << c.width << "x" << c.height << "x" << c.depth;
        if (c.logLine) {
            EXPECT_NE(log().find(c.logLine), std::string::npos) << log();
        }
    }
}

TEST_F(SysCheckTest, LogsTheFindingsInOrder) {
    ini("");
    gMachine.freeBytes = 123456789;
    std::int32_t mode = 0;
    ASSERT_EQ(checkSystem(&mode), 1);
    const std::string drive = getBaseDrive();
    // Searching for one joined text proves the order and also that no other line comes between.
    // 67108864 is the default 64 << 20.
    const std::string expected = "Free memory: 67108864\n"
                                 "WAVE driver is available\n"
                                 "Current screen size is 640 X 480\n"
                                 "Current screen bit depth: 8\n"
                                 "DirectDraw is available\n"
                                 "Using for .INI file: " +
                                 tree.win("BRIVAL.INI") +
                                 "\n"
                                 "Using GDI\n"
                                 "HD Free Space on Drive " +
                                 drive + ": 123456789\n\n";
    EXPECT_NE(log().find(expected), std::string::npos) << log();
}

TEST_F(SysCheckTest, RefusalsOfProcessorMemorySoundAndDisk) {
    struct Case {
        const char* name;
        void (*set)();
        std::int32_t text; // -1: the disk message
        const char* logLine;
    };
    // Each row spoils one finding of a machine that otherwise passes, so the single box must come
    // from that check. Two values sit one byte below a limit: 8388607 is 8 * 1048576 - 1, and
    // 10485759 is 10 * 1048576 - 1.
    const Case cases[] = {
        {"386", [] { gMachine.processor = 386; }, 1010, "ERROR: x386 found, cannot run\n"},
        {"memory", [] { gMachine.memory = 8388607; }, 1020, "Free memory: 8388607\n"},
        {"sound", [] { gMachine.wave = false; }, 1019, "WAVE driver is not available\n"},
        {"disk", [] { gMachine.freeBytes = 10485759; }, -1, ": 10485759\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        ini("");
        c.set();
        std::int32_t mode = 0;
        EXPECT_EQ(checkSystem(&mode), 0) << c.name;
        ASSERT_EQ(host->boxes.size(), 1u) << c.name;
        std::string text;
        if (c.text > 0) {
            text = storedText(c.text);
        } else {
            // The disk message is put together from four texts, with the drive named twice and the
            // limit given as 10, which is 10485760 / 1048576.
            const std::string d = getBaseDrive();
            text = storedText(1022) + d + storedText(1023) + "10" + storedText(1024) + d +
                   storedText(1025);
        }
        EXPECT_EQ(host->boxes[0].text, text) << c.name;
        EXPECT_EQ(host->boxes[0].type, win::MB_OK | win::MB_ICONHAND);
        EXPECT_NE(log().find(c.logLine), std::string::npos) << c.name << log();
    }
}

TEST_F(SysCheckTest, DiskLimitAndAnUnknownFreeSpace) {
    ini("");
    // Exactly the limit is enough; one byte less is refused in the table above. The null pointer
    // shows that a caller may leave out the mode.
    gMachine.freeBytes = 10485760;
    EXPECT_EQ(checkSystem(nullptr), 1);
    SetUp();
    ini("");
    gMachine.freeKnown = false;
    // Zero bytes would be refused if they were believed, so passing shows that an unknown amount
    // does not stop the program.
    gMachine.freeBytes = 0;
    EXPECT_EQ(checkSystem(nullptr), 1);
    EXPECT_TRUE(host->boxes.empty());
    EXPECT_NE(log().find(": unknown\n"), std::string::npos);
}

TEST_F(SysCheckTest, WarningBoxTickedSetsOnlyItsSwitchEitherButton) {
    ini("");
    // This screen raises the resolution warning and then the colours one. The answers are used in
    // pairs, first the button of the warning and then the reply to its check box.
    gMachine.width = 800;
    gMachine.height = 600;
    gMachine.depth = 16;
    // Resolution: ticked, Continuar; colours: not ticked, Continuar.
    host->answers = {win::IDOK, win::IDYES, win::IDOK, win::IDNO};
    EXPECT_EQ(checkSystem(nullptr), 1);
    EXPECT_EQ(gSwitches["informResolutionWarning"], 0);
    EXPECT_EQ(gSwitches["informColorsWarning"], 1);

    // Next run: the resolution warning stays away; the colours one ticked and "Sair".
    host->boxes.clear();
    host->answers = {win::IDCANCEL, win::IDYES};
    // "Sair" refuses the start, yet the tick given with it is still stored, as the switch below
    // shows.
    EXPECT_EQ(checkSystem(nullptr), 0);
    // Both boxes belong to the colours warning, its text and its check box, because the first run
    // set the resolution switch to 0.
    ASSERT_EQ(host->boxes.size(), 2u);
    EXPECT_EQ(host->boxes[0].text, storedText(1017));
    EXPECT_EQ(windows1252ToUtf8(host->boxes[0].caption), "Os Brivalos - 4ª Série");
    EXPECT_EQ(gSwitches["informColorsWarning"], 0);

    // Both switched off: the screen passes without a box.
    host->boxes.clear();
    EXPECT_EQ(checkSystem(nullptr), 1);
    EXPECT_TRUE(host->boxes.empty());
}

TEST(StartupHooks, OutOfMemoryShowsItsTextAndExitsWithOne) {
    // The handler ends the process, so the statement runs in a child process, and the host has to
    // be chosen in there. The pattern is matched against what the child writes to standard error.
    EXPECT_EXIT(
        {
            win::useHeadlessHost();
            outOfMemoryHandler();
        },
        ::testing::ExitedWithCode(1), "CD-ROM");
}

} // namespace
