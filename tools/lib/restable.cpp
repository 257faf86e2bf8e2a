// The program's resource manifest and the table source made from it.
#include "restable.h"
#include "manifest.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fixtures {
namespace {

bool validKey(const std::string& key) {
    if (key.empty())
        return false;
    if (key[0] != '#')
        return true;
    char* end = nullptr;
    long n = std::strtol(key.c_str() + 1, &end, 10);
    return key.size() > 1 && *end == 0 && n >= 1 && n <= 0xFFFF;
}

// A C++ expression for a type or name: a string literal or MAKEINTRESOURCEA(N).
std::string keyExpression(const std::string& key) {
    if (key[0] == '#')
        return "win::MAKEINTRESOURCEA(" + key.substr(1) + ")";
    std::string out = "\"";
    for (char c : key) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// UTF-8 to Windows-1252 (Latin-1 and the 0x80..0x9F block); false on a character it lacks or a
// malformed sequence.
bool utf8ToWindows1252(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    static const std::uint16_t k80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    out.clear();
    for (std::size_t i = 0; i < in.size();) {
        std::uint32_t c = in[i];
        std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
        if (c >= 0x80 && (c >> 3) > 30)
            return false;
        if (extra)
            c &= 0x3F >> extra;
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= in.size() || (in[i + k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (in[i + k] & 0x3F);
        }
        i += extra + 1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k)
            if (k80[k] && k80[k] == c)
                found = k;
        if (found < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(0x80 + found));
    }
    return true;
}

} // namespace

bool parseResourceManifest(const std::string& text, const std::string& baseDir,
                           std::vector<ProgramResource>& out, std::string& error) {
    out.clear();
    ManifestLines lines(text);
    auto bad = [&](const std::string& why) { return lines.fail(error, why); };
    std::string line;
    while (lines.next(line)) {
        std::istringstream words(line);
        std::string type, name, kind;
        if (!(words >> type))
            continue;
        if (type[0] == '#' &&
            (type.size() == 1 || !std::isdigit(static_cast<unsigned char>(type[1]))))
            continue; // a comment

        if (!(words >> name >> kind))
            return bad("needs a type, a name and a source");
        if (!validKey(type) || !validKey(name))
            return bad("a number must be #1..#65535");
        ProgramResource res{type, name, {}};
        if (kind == "file") {
            std::string why;
            if (!readManifestFile(words, baseDir, res.data, why))
                return bad(why);
        } else if (kind == "text") {
            readManifestText(words, res.data);
        } else if (kind == "text1252") {
            std::vector<std::uint8_t> utf8;
            readManifestText(words, utf8);
            if (!utf8ToWindows1252(utf8, res.data))
                return bad("text1252 holds a character outside Windows-1252");
        } else if (kind == "hex") {
            std::string why;
            if (!readManifestHex(words, res.data, why))
                return bad(why);
        } else if (kind == "fill") {
            long count = -1, value = -1;
            if (!(words >> count >> value) || count < 0 || count > (1L << 24) || value < 0 ||
                value > 255)
                return bad("fill needs a count and a byte value");
            res.data.assign(static_cast<std::size_t>(count), static_cast<std::uint8_t>(value));
        } else {
            return bad("unknown source " + kind);
        }
        out.push_back(std::move(res));
    }
    return true;
}

std::string resourceTableSource(const std::vector<ProgramResource>& resources) {
    std::ostringstream s;
    s << "// Generated from the resource manifest: do not edit.\n"
         "#include \"win/resources.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        s << "const unsigned char kData" << i << "[] = {";
        const auto& d = resources[i].data;
        for (std::size_t j = 0; j < d.size(); ++j)
            s << (j % 16 ? " " : "\n    ") << static_cast<int>(d[j]) << ",";
        s << (d.empty() ? "0" : "") << "\n};\n";
    }
    s << "\nconst win::ResourceEntry kTable[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i)
        s << "    {" << keyExpression(resources[i].type) << ", " << keyExpression(resources[i].name)
          << ", kData" << i << ", " << resources[i].data.size() << "},\n";
    if (resources.empty())
        s << "    {nullptr, nullptr, nullptr, 0},\n";
    s << "};\n\nconst int kRegistered = win::registerResources(kTable, " << resources.size()
      << ");\n\n} // namespace\n";
    return s.str();
}

} // namespace fixtures
