// Writes a "CURSOR" resource: the sample cursor of the fixtures, or its cursor group.
//   makecursor [group ID] OUTPUT
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cursorfix.h"
#include "manifest.h"
#include "rsclib.h"

namespace {
// Builds either the sample cursor or a group that refers to a cursor by resource ID, then writes
// the bytes through one shared exit path. The argument count picks the form, and in both the
// output is the last argument.
const char kUsage[] =
    "usage: makecursor [group ID] OUTPUT\n"
    "  writes the sample cursor (16x16, hot spot 1,1); with group, a cursor group whose one\n"
    "  entry names the cursor resource ID (1 to 32767)\n";
} // namespace

int main(int argc, char** argv) {
    if (fixtures::answerHelp(argc, argv, kUsage)) {
        return 0;
    }
    fixtures::Bytes bytes;
    if (argc == 2) {
        bytes = fixtures::writeCursor(fixtures::sampleCursor());
    } else if (argc == 4 && std::strcmp(argv[1], "group") == 0) {
        const long id = std::strtol(argv[2], nullptr, 10);
        // strtol yields 0 for text without leading digits, so the lower bound rejects that too;
        // the upper bound keeps the later cast to 16 bits lossless.
        if (id < 1 || id > 32767) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        bytes =
            fixtures::writeCursorGroup(fixtures::sampleCursor(), static_cast<std::uint16_t>(id));
    } else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!fixtures::writeFileBytes(argv[argc - 1], bytes)) {
        std::fprintf(stderr, "makecursor: cannot write %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
