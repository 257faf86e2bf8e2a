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

std::string corpus() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/corpus";
}

Lines readLines(const std::string& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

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
        for (std::string field; std::getline(s, field, '\t');)
            f.push_back(field);
        ASSERT_EQ(f.size(), 4u) << row;
        threads.clear();
        threads.push_back(std::make_unique<YThread>(f[0].c_str(), fromMalformed));
        EXPECT_FALSE(threads.back()->loaded) << f[0];
        const YCompileReport& r = YThread::lastReport();
        EXPECT_EQ(r.message.substr(0, r.message.find('\n')), f[1]) << f[0];
        EXPECT_EQ(r.file, f[2]) << f[0];
        EXPECT_EQ(r.line, std::stoi(f[3])) << f[0];
    }
}

} // namespace
