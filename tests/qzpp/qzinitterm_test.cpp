// The framework modules' start-up list as static initialisation leaves it: one
// record per module, in the order in which the entry runs their start-up and then
// their closing functions (the wave device first, the system helpers' sound last).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qzapp.h"
#include "qzcachef.h"
#include "qzistream.h"
#include "qzmenu.h"
#include "qzpath.h"
#include "qzres.h"
#include "qzsound.h"
#include "qzsys.h"

TEST(StartupList, ModulesCloseInTheirFixedOrder) {
    using Fn = void (*)();
    // Null stands for a module whose functions are its own: menus, system helpers.
    struct Want {
        std::int32_t order;
        Fn term;
        bool hasInit;
    };
    const std::vector<Want> want{{1, &QZWaveSound::closeModule, false},
                                 {2, &QZResFile::closeModule, false},
                                 {3, &QZPathClear, false},
                                 {4, nullptr, true},
                                 {5, &QZIStreamFile::closeModule, false},
                                 {6, &QZIStreamDLL16::closeModule, false},
                                 {8, &QZCachedFile::closeModule, true},
                                 {9, &QZAppFreeDirectDraw, false},
                                 {10, nullptr, false}};
    // Links the system helpers' module in (the application's brings the menus').
    static std::int32_t (*volatile keepSys)() = &QZSysStopSound;
    (void)keepSys;
    QZList<QZAppInitTerm>* list = QZAppGetInitTermList();
    ASSERT_NE(list, nullptr);
    std::size_t i = 0;
    for (const QZListElement<QZAppInitTerm>* e = list->getHead(); e; e = e->next, ++i) {
        ASSERT_LT(i, want.size()) << "an unplaced record with order " << e->data->order;
        EXPECT_EQ(e->data->order, want[i].order) << i;
        if (want[i].term)
            EXPECT_EQ(e->data->term, want[i].term) << want[i].order;
        else
            EXPECT_NE(e->data->term, nullptr) << want[i].order;
        EXPECT_EQ(e->data->init != nullptr, want[i].hasInit) << want[i].order;
    }
    EXPECT_EQ(i, want.size());
}
