// The game's property rows read numbers past 32 bits with the parser each class has always
// used: the puzzle and the random action keep the low bits, the peg game and the animation
// trigger clamp, and a 16-bit member keeps the low 16 bits of what its parser read.
#include "actionfix.h"

#include "racont.h"
#include "ranim.h"
#include "rpeg.h"
#include "rpuzzle.h"

#include <functional>
#include <memory>

using namespace actiontest;

namespace {

struct GameRows : ActionTest {};

TEST_F(GameRows, NumbersWrapOrClampAsTheClassReadsThem) {
    struct Case {
        const char* property;
        const char* value;
        const char* reads;
    };
    struct Object {
        const char* what;
        std::function<QZScriptableObject*()> make;
        std::vector<Case> cases;
    };
    const Object objects[] = {
        {"puzzle",
         [] { return new RPuzzle; },
         {{"lockCorrectAnswers", "4294967297", "1"},
          {"rejectIncorrectAnswers", "2147483648", "-2147483648"},
          {"puzzleTextColorIndex", "65537", "1"},
          {"puzzleTextColorIndex", "4294967295", "-1"}}},
        {"random action",
         [] { return new RRandomAction(0, 0); },
         {{"useAllBeforeRepeat", "-4294967295", "1"}}},
        {"peg game",
         [] { return new RPegGame(0); },
         {{"pegMovingZ", "4294967297", "2147483647"},
          {"pegMovingZ", "-99999999999", "-2147483648"},
          {"pegID", "65537", "1"},
          {"pegID", "4294967297", "-1"}}},
        {"animation trigger",
         [] { return new RAnimationTrigger(8); },
         {{"framesPerSecond", "2147483648", "2147483647"}}},
    };
    for (const Object& o : objects) {
        std::unique_ptr<QZScriptableObject> object(o.make());
        object->registerInterface();
        for (const Case& c : o.cases) {
            ASSERT_EQ(object->setProperty(c.property, c.value), 1) << o.what << " " << c.property;
            EXPECT_STREQ(object->getProperty(c.property), c.reads)
                << o.what << " " << c.property << " " << c.value;
        }
    }
}

} // namespace
