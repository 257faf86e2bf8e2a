/*
 * Runs script threads in a scratch folder on a virtual clock, so that a test controls both files
 * and time. The folder member is built before SetUp runs, so the relative names used by writeFile,
 * debugLines and thread land in it. SetUp creates the application object before it fetches the
 * host and registers the mocks. A test then starts scripts with thread, moves on with pass, and
 * reads the outcome through alerts, var and debugLines.
 */
#include "scripttest.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "qzistream.h"
#include "rvar.h"

namespace scripttest {

TempFolder::TempFolder() {
    char cwd[4096];
    previous_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    char templ[] = "/tmp/scripttest.XXXXXX";
    const char* made = mkdtemp(templ);
    path_ = made ? made : "/tmp";
    if (chdir(path_.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << path_;
}

TempFolder::~TempFolder() {
    if (chdir(previous_.c_str()) != 0)
        return;
    std::string cmd = "rm -rf '" + path_ + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
}

void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> debugLines() {
    std::vector<std::string> lines;
    std::ifstream in("debug.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ScriptTest::SetUp() {
    app = std::make_unique<scripttools::HeadlessApp>();
    host = &static_cast<win::HeadlessHost&>(win::host());
    host->now = 1;
    scripttools::registerMocks();
    YThread::resetModule();
    YThread::setSynchronousEvents(1);
}

void ScriptTest::TearDown() {
    // The threads are destroyed while the heap and the application object still exist; the
    // application goes last.
    threads.clear();
    YThread::resetModule();
    YHeap::instance().clear();
    app.reset();
}

YThread* ScriptTest::thread(const std::string& text, const std::string& name) {
    writeFile(name, text);
    threads.push_back(std::make_unique<YThread>(name.c_str(), nullptr));
    YThread* t = threads.back().get();
    t->start();
    return t;
}

void ScriptTest::pass(std::uint32_t ms) {
    // The clock moves first, so the threads and then the mocks both work with the new time.
    host->advance(ms);
    YThread::runAll();
    scripttools::tickMocks(host->now);
}

void ScriptTest::passes(int n, std::uint32_t ms) {
    for (int i = 0; i < n; ++i)
        pass(ms);
}

std::vector<std::string> ScriptTest::alerts() {
    std::vector<std::string> out;
    // alertsSeen is kept between calls: with three boxes and alertsSeen at 1, two texts come back
    // and it ends at 3.
    for (; alertsSeen < host->boxes.size(); ++alertsSeen)
        out.push_back(host->boxes[alertsSeen].text);
    return out;
}

std::string ScriptTest::var(const char* name) {
    YHeap& h = YHeap::instance();
    std::int32_t i = h.indexOf(name);
    return i < 0 ? std::string("<none>") : h.at(i)->getString();
}

} // namespace scripttest
