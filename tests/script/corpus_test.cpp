// The sample corpus run headless against its golden debug.txt, and the malformed corpus
// against the expected reports.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qzistream.h"
#include "scripttest.h"

namespace {

using Lines = std::vector<std::string>;

// Finds its samples by listing the corpus folder, so a script is run against golden lines as soon
// as a .golden file of the same base name lies beside it. Each .mps script is also compiled,
// saved, read back and compared by disassembly, and those with golden lines are then run from
// their saved form. The malformed scripts are named in expected.txt, one tab-separated row each.
// They are loaded through fromMalformed, which takes its folder from gMalformed, so that variable
// has to be set before a thread is made.
std::string corpus() {
    return std::string(BRIVAL_TEST_SOURCE_DIR) + "/corpus";
}

Lines readLines(const std::string& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Answers the names without their ending, sorted because readdir promises no order. A folder that
// can't be opened gives an empty list, which the callers turn into a failure.
Lines filesEndingIn(const std::string& folder, const std::string& ending) {
    Lines names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > ending.size() &&
                n.compare(n.size() - ending.size(), ending.size(), ending) == 0)
                names.push_back(n.substr(0, n.size() - ending.size()));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Corpus, EverySampleWritesItsGoldenLines) {
    scripttest::TempFolder folder;
    Lines samples = filesEndingIn(corpus(), ".golden");
    ASSERT_FALSE(samples.empty());
    for (const std::string& name : samples) {
        scripttools::RunResult r = scripttools::runScript(corpus() + "/" + name + ".mps", {});
        EXPECT_TRUE(r.loaded) << name;
        EXPECT_EQ(r.lines, readLines(corpus() + "/" + name + ".golden")) << name;
    }
}

// Every script of the corpus compiled, saved and read back: the same code, and a sample's saved
// file, run in its place, writes the sample's golden lines.
TEST(CompiledCorpus, SavedScriptsReadBackAndRunAsTheirSource) {
    scripttest::TempFolder folder;
    Lines scripts = filesEndingIn(corpus(), ".mps");
    ASSERT_FALSE(scripts.empty());
    // All scripts are copied before the first is compiled, so that one which names another finds
    // it.
    for (const std::string& name : scripts)
        scripttest::writeFile(name + ".mps", scripttest::readFile(corpus() + "/" + name + ".mps"));
    for (const std::string& name : scripts) {
        SCOPED_TRACE(name);
        const std::string source = name + ".mps", saved = name + ".bin";
        std::size_t compileAlerts = 0;
        {
            scripttools::HeadlessApp app;
            scripttools::registerMocks();
            YThread::resetModule();
            auto compiled = std::make_unique<YThread>(source.c_str(), nullptr);
            ASSERT_TRUE(compiled->loaded) << YThread::lastReport().message;
            // What the compiler reported comes first in the golden lines; a saved file has none.
            compileAlerts = static_cast<win::HeadlessHost&>(win::host()).boxes.size();
            const std::string code = scripttools::disassemble(*compiled);
            ASSERT_TRUE(compiled->saveCompiled(saved.c_str()));
            // The disassembly is held in code as text, so the thread can go before the saved file
            // is read.
            compiled.reset();
            auto read = std::make_unique<YThread>(saved.c_str(), nullptr);
            EXPECT_TRUE(read->loaded) << YThread::lastReport().message;
            if (!read->loaded)
                continue;
            EXPECT_EQ(scripttools::disassemble(*read), code);
        }
        const std::string golden = corpus() + "/" + name + ".golden";
        // A script without golden lines is checked only for the round trip above.
        if (!std::ifstream(golden))
            continue;
        // Under the source's name, so that scripts that come back to it load the saved one.
        const std::string text = scripttest::readFile(source);
        scripttest::writeFile(source, scripttest::readFile(saved));
        scripttools::RunResult r = scripttools::runScript(source, {});
        EXPECT_TRUE(r.loaded);
        Lines expected = readLines(golden);
        ASSERT_GE(expected.size(), compileAlerts);
        // With 2 boxes while compiling and 5 golden lines, the run has to write the last 3. The
        // check above keeps the erase inside the list.
        expected.erase(expected.begin(), expected.begin() + std::ptrdiff_t(compileAlerts));
        EXPECT_EQ(r.lines, expected);
        // Later scripts of the loop may load this one by name and need its source again.
        scripttest::writeFile(source, text);
    }
}

std::string gMalformed;

QZIStream* fromMalformed(const char* name) {
    std::string path = gMalformed + "/" + name;
    if (!QZIStreamFile::getInfo(path.c_str()).found)
        return nullptr;
    return new QZIStreamFile(path.c_str(), kQZIStreamCache, nullptr);
}

class Malformed : public scripttest::ScriptTest {};

TEST_F(Malformed, EachFileIsRefusedWithItsMessageAndLine) {
    gMalformed = corpus() + "/malformed";
    for (const std::string& row : readLines(gMalformed + "/expected.txt")) {
        if (row.empty() || row[0] == '#')
            continue;
        Lines f;
        std::stringstream s(row);
        // A row holds the script, the first line of the message, the file and the line number.
        // getline yields no field after a closing tab, so a row with an empty last field fails the
        // count below.
        for (std::string field; std::getline(s, field, '\t');)
            f.push_back(field);
        ASSERT_EQ(f.size(), 4u) << row;
        threads.clear();
        threads.push_back(std::make_unique<YThread>(f[0].c_str(), fromMalformed));
        EXPECT_FALSE(threads.back()->loaded) << f[0];
        const YCompileReport& r = YThread::lastReport();
        // Without a line break find answers npos, and substr then gives the whole message.
        EXPECT_EQ(r.message.substr(0, r.message.find('\n')), f[1]) << f[0];
        EXPECT_EQ(r.file, f[2]) << f[0];
        EXPECT_EQ(r.line, std::stoi(f[3])) << f[0];
    }
}

} // namespace
