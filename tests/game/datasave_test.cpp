// The data file's saves in the background: a transition that saves goes on while the disk is
// slow, later saves wait for or replace earlier ones in order, quitting waits for the last,
// a failure is told on the main thread, and a process killed during a save leaves the
// previous file as it was.
// ctest-label: threads
#include "qzanim.h"
#include "scenariofix.h"
#include "win/files.h"
#include "win/msgbox.h"
#include "worldtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A disk whose flushes take up to a second: each waits until the test opens the gate.
struct SlowDisk {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> syncs{0};
    std::atomic<int> writes{0};
};
SlowDisk* gDisk = nullptr;

int slowSync(int fd) {
    ++gDisk->syncs;
    std::unique_lock lock(gDisk->mutex);
    gDisk->opened.wait_for(lock, std::chrono::seconds(1), [] { return gDisk->open; });
    return ::fsync(fd);
}
ssize_t countedWrite(int fd, const void* bytes, std::size_t count) {
    ++gDisk->writes;
    return ::write(fd, bytes, count);
}
ssize_t failingWrite(int, const void*, std::size_t) {
    errno = EIO;
    return -1;
}

void openGate() {
    std::lock_guard lock(gDisk->mutex);
    gDisk->open = true;
    gDisk->opened.notify_all();
}

// ASEQ 5: four frames at ten a second.
std::string animationLibrary() {
    using namespace fixtures;
    AseqAnimation a;
    a.framesPerSecond = 10;
    for (int i = 0; i < 4; ++i)
        a.frames.push_back(aseqSolidFrame(10, 10, static_cast<std::uint8_t>(40 + i)));
    a.sequences.push_back(
        {aseqShow(0), aseqShow(1), aseqShow(2), aseqShow(3), aseqCommand(kAseqEnd)});
    RscLibrary lib;
    RscType aseq;
    aseq.name = "ASEQ";
    RscResource anim;
    anim.id = 5;
    anim.data = buildAseq(a);
    aseq.resources.push_back(anim);
    lib.types = {aseq};
    Bytes bytes;
    EXPECT_TRUE(buildRscLibrary(lib, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class DataSave : public GameScenario {
protected:
    void SetUp() override {
        GameScenario::SetUp();
        gDisk = &disk;
    }
    void TearDown() override {
        openGate();
        GameScenario::TearDown();
        win::setHostFileCallsForTesting(nullptr, nullptr);
        gDisk = nullptr;
    }
    std::string dataFile() const { return tree.read("BRIVAL.DAT"); }

    SlowDisk disk;
};

TEST_F(DataSave, ATransitionGoesOnWhileTheDiskIsSlow) {
    tree.mkdir("RSC");
    tree.write("RSC/anim.rsc", animationLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "w=RWorldPort 0\n"
                                      "play w activateDataFile\n"
                                      "play w activatePlayer Ana\n"
                                      "StartTransition\n"
                                      "a=QZAnimation 20 20 5\n"
                                      "play a forever\n"
                                      "EndTransition 0\n"
                                      "LogMessage 'scene shown'\n");
    ASSERT_TRUE(startGame());
    win::setHostFileCallsForTesting(nullptr, slowSync);
    // The first turn runs the script: its transition hands the save over and goes on.
    turn(100);
    ASSERT_TRUE(isDataFileSaving());
    for (int i = 0; i < 1000 && disk.syncs.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(disk.syncs.load(), 1) << "the save waits on the disk";
    // The scene's frames come one every 100 ms while the save waits on the disk.
    ASSERT_NE(QZAnimation::allAnimations().getHead(), nullptr);
    QZAnimation* shown = QZAnimation::allAnimations().getHead()->data;
    std::vector<std::int32_t> frames;
    for (int i = 0; i < 12; ++i) {
        turn(100);
        frames.push_back(shown->currentFrame());
        EXPECT_TRUE(isDataFileSaving()) << "turn " << i;
    }
    EXPECT_NE(frames[0], frames[1]);
    for (std::size_t i = 4; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], frames[i - 4]) << "turn " << i << ": the animation loops in 400 ms";
    EXPECT_FALSE(tree.exists("BRIVAL.DAT"));
    // The disk catches up: the next turns take the result, and the file is there.
    openGate();
    EXPECT_TRUE(waitForDataFileSaves());
    turn(10);
    EXPECT_FALSE(isDataFileSaving());
    EXPECT_NE(dataFile().find("playerName\nAna\n"), std::string::npos);
    EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
    EXPECT_TRUE(host->boxes.empty());
}

TEST_F(DataSave, LaterSavesWaitOrReplaceInOrderAndQuittingWaitsForTheLast) {
    tree.mkdir("RSC");
    tree.write("RSC/anim.rsc", animationLibrary());
    tree.write("scripts/Startup.mps", "yield off\n");
    ASSERT_TRUE(startGame());
    win::setHostFileCallsForTesting(countedWrite, slowSync);
    activateDataFile();
    activateNamedPlayer("Ana");
    // The first save reaches the disk and waits there; the second waits for its turn and
    // the third takes its place.
    for (const char* score : {"1", "2", "3"}) {
        worldCurrentPlayer()->setProperty("playerScore", score);
        ASSERT_TRUE(writeDataFileInBackground());
        while (disk.syncs.load() == 0)
            std::this_thread::yield();
    }
    EXPECT_EQ(disk.writes.load(), 1);
    openGate();
    EXPECT_TRUE(waitForDataFileSaves());
    EXPECT_EQ(disk.writes.load(), 2);
    EXPECT_NE(dataFile().find("playerScore\n3\n"), std::string::npos);

    // Quitting while a save waits on the disk: the last values are on it once the stop is
    // done.
    {
        std::lock_guard lock(disk.mutex);
        disk.open = false;
    }
    const int syncs = disk.syncs.load();
    worldCurrentPlayer()->setProperty("playerScore", "4");
    ASSERT_TRUE(writeDataFileInBackground());
    while (disk.syncs.load() == syncs)
        std::this_thread::yield();
    worldCurrentPlayer()->setProperty("playerScore", "5");
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        openGate();
    });
    stopWorldMemory();
    opener.join();
    EXPECT_NE(dataFile().find("playerScore\n5\n"), std::string::npos);
    EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
    // The fixture's own stop finds nothing more to do.
    setDataFilePath("");
    startWorldMemory();
}

std::vector<std::string> gAlerts;
std::vector<std::thread::id> gAlertThreads;
int recordAlert(win::HWND, win::LPCSTR text, win::LPCSTR, win::UINT) {
    gAlerts.emplace_back(text);
    gAlertThreads.push_back(std::this_thread::get_id());
    return win::IDOK;
}

TEST_F(DataSave, AFailedSaveIsToldOnTheMainThread) {
    tree.mkdir("RSC");
    tree.write("RSC/anim.rsc", animationLibrary());
    tree.write("scripts/Startup.mps", "yield off\n"
                                      "StartTransition\n"
                                      "EndTransition 0\n");
    ASSERT_TRUE(startGame());
    win::setHostFileCallsForTesting(failingWrite, nullptr);
    const win::MessageBoxHandler previous = win::setMessageBoxHandler(recordAlert);
    gAlerts.clear();
    gAlertThreads.clear();
    auto turnsUntilLogged = [&](int failures) {
        for (int i = 0; i < 200 && logCount("could not write") < failures; ++i) {
            turn(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    turnsUntilLogged(1);
    // A turn of the main loop logs the failure and shows it, naming the folder.
    EXPECT_EQ(logCount("ERROR: World Memory - could not write " + tree.win("BRIVAL.DAT") +
                       " (Input/output error); the file is unchanged"),
              1);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_NE(gAlerts[0].find("na pasta " + tree.host("") + "."), std::string::npos) << gAlerts[0];
    EXPECT_EQ(gAlertThreads[0], std::this_thread::get_id());
    // A later failure of the run is logged only.
    ASSERT_TRUE(writeDataFileInBackground());
    turnsUntilLogged(2);
    EXPECT_EQ(logCount("could not write"), 2);
    EXPECT_EQ(gAlerts.size(), 1u);
    EXPECT_FALSE(isDataFileSaving());
    win::setMessageBoxHandler(previous);
    win::setHostFileCallsForTesting(nullptr, nullptr);
}

// A process killed while its save waits on the disk leaves the previous file as it was.
TEST(DataSaveKill, AKillDuringASaveLeavesThePreviousFile) {
    GameTree tree;
    startLogging();
    setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    startWorldMemory();
    activateDataFile();
    activateNamedPlayer("Ana");
    activateNamedPlayer("Bia");
    stopWorldMemory();
    const std::string previous = tree.read("BRIVAL.DAT");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int tell = ready[1];
        win::setHostFileCallsForTesting(nullptr, [](int) {
            char c = 's';
            (void)!::write(tell, &c, 1);
            ::sleep(10);
            return 0;
        });
        setDataFilePath(tree.win("BRIVAL.DAT").c_str());
        startWorldMemory();
        activateDataFile();
        activateNamedPlayer("Caio");
        writeDataFileInBackground();
        waitForDataFileSaves();
        _exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1) << "the child's save reached the flush";
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(tree.read("BRIVAL.DAT"), previous);
    // The next run reads it, and its save replaces what the killed one left beside it.
    setDataFilePath(tree.win("BRIVAL.DAT").c_str());
    startWorldMemory();
    activateDataFile();
    EXPECT_EQ(worldPlayers().getCount(), 2);
    activateNamedPlayer("Caio");
    stopWorldMemory();
    EXPECT_NE(tree.read("BRIVAL.DAT").find("playerName\nCaio\n"), std::string::npos);
    EXPECT_FALSE(tree.exists("BRIVAL.DAT.tmp"));
}

} // namespace
