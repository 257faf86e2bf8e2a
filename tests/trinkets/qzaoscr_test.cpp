// The script interface of trinkets: data read and written as text, "place" and "offset", and
// the mouse events that the window raises after the trinket's own operations.
#include "trinkets/support/trinketfix.h"

using namespace trinkettest;

namespace {

// A script handler: notes the event and runs an optional action.
struct Handler {
    std::string name;
    std::function<void()> then;
    // Static, so its address can go into a function link, with self carrying the handler. The
    // event is noted before the action runs, so the journal has it even when the action deletes
    // the trinket.
    static void thunk(void* self) {
        auto* h = static_cast<Handler*>(self);
        journal().push_back("event " + h->name);
        if (h->then)
            h->then();
    }
};

void connect(QZTrinket& t, Handler& h) {
    // The link points at h without owning it, so a handler has to outlive the events that can
    // reach it.
    QZLinkToFct l(Handler::thunk, &h);
    // On failure ASSERT_EQ leaves only this helper; the calling test goes on.
    ASSERT_EQ(t.connect(h.name.c_str(), &l, nullptr), 1) << h.name;
}

} // namespace

class TrinketScript : public TrinketTest {};

TEST_F(TrinketScript, DataPropertiesReadAndWriteDecimalText) {
    Window w;
    Box a(&w, QZRect(10, 20, 30, 40), 40);
    a.registerInterface();
    // "reads" is the text expected back. A leading blank or plus sign is accepted, reading stops
    // at the first character that is no digit (+12xyz gives 12), text without a number gives 0,
    // and z is cut to 32764.
    const struct {
        const char* name;
        const char* value;
        const char* reads;
    } kCases[] = {
        {"x", "15", "15"},       {"y", " -7", "-7"},      {"visible", "5", "5"},
        {"movable", "0", "0"},   {"z", "40000", "32764"}, {"touchy", "abc", "0"},
        {"tag", "+12xyz", "12"},
    };
    for (const auto& c : kCases) {
        EXPECT_NE(a.setProperty(c.name, c.value), 0) << c.name;
        const char* got = a.getProperty(c.name);
        ASSERT_NE(got, nullptr) << c.name;
        EXPECT_STREQ(got, c.reads) << c.name;
    }
    // Writing x moves the box and keeps its width of 20, so the right edge goes from 30 to 35.
    EXPECT_EQ(a.bounds.left, 15);
    EXPECT_EQ(a.bounds.right, 35);
    EXPECT_EQ(a.tag, 12);

    // The table left movable at 0; it is switched on again before the moves.
    a.setProperty("movable", "1");
    EXPECT_NE(a.invokeMethod("place", "100", "200", QZScriptableObject::argsEnd), 0);
    EXPECT_EQ(a.getX(), 100);
    EXPECT_EQ(a.getY(), 200);
    a.corral = QZRect(0, 0, 150, 300);
    // x would become 200, but a 20-wide box in a corral ending at 150 stops at 130. y becomes 195,
    // and the bottom of 215 still fits.
    EXPECT_NE(a.invokeMethod("offset", "100", "-5", QZScriptableObject::argsEnd), 0);
    EXPECT_EQ(a.getX(), 130); // the corral applies
    EXPECT_EQ(a.getY(), 195);
    QZScriptableObject::clearArgs();
    EXPECT_NE(a.invokeMethod("place", QZScriptableObject::argsEnd), 0); // missing: 0, 0
    EXPECT_EQ(a.getX(), 0);

    for (const char* event : {"mouseDown", "mouseUp", "dblClick", "flyOn", "flyOff"}) {
        const QZScriptableObjectProperty* p = a.findProperty(event, 1);
        EXPECT_NE(p, nullptr) << event;
    }
}

TEST_F(TrinketScript, EventsFollowTheTrinketsOwnOperations) {
    Window w;
    Box a(&w, QZRect(0, 0, 40, 40), 40), b(&w, QZRect(50, 0, 90, 40), 41);
    a.tag = 1;
    b.tag = 2;
    a.registerInterface();
    b.registerInterface();
    Handler h[] = {
        {"mouseDown", {}}, {"mouseUp", {}}, {"dblClick", {}}, {"flyOn", {}}, {"flyOff", {}}};
    // Both trinkets share these handlers, so an "event" entry does not tell whose it is; the
    // tagged entry before it does.
    for (Handler& x : h) {
        connect(a, x);
        connect(b, x);
    }
    w.updateHover(QZPoint(5, 5));
    w.trinketMouseDown(QZPoint(5, 5));
    w.trinketMouseUp(QZPoint(5, 5));
    w.trinketDoubleClick(QZPoint(5, 5));
    w.updateHover(QZPoint(60, 5));
    EXPECT_EQ(journal(),
              (std::vector<std::string>{"flyOn:1", "event flyOn", "down:1", "event mouseDown",
                                        "up:1", "event mouseUp", "dbl:1", "event dblClick",
                                        "flyOff:1", "event flyOff", "flyOn:2", "event flyOn"}));
}

TEST_F(TrinketScript, HandlersThatDeleteTheirTrinketOrMoveTheHover) {
    Window w;
    auto* a = new Box(&w, QZRect(0, 0, 40, 40), 40);
    auto* b = new Box(&w, QZRect(50, 0, 90, 40), 41);
    a->tag = 1;
    b->tag = 2;
    a->registerInterface();
    b->registerInterface();
    // The comma runs the delete first and then clears the captured pointer, which the test checks
    // later.
    Handler down{"mouseDown", [&] { delete a, a = nullptr; }};
    connect(*a, down);
    w.trinketMouseDown(QZPoint(5, 5));
    // The press has already deleted its target, so the drag and the release must add nothing to
    // the journal.
    w.trinketMouseDrag(QZPoint(8, 8));
    w.trinketMouseUp(QZPoint(8, 8));
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(journal(), (std::vector<std::string>{"down:1", "event mouseDown"}));

    // A flyOff handler that deletes the trinket being entered.
    auto* c = new Box(&w, QZRect(0, 0, 40, 40), 42);
    c->tag = 3;
    c->registerInterface();
    w.updateHover(QZPoint(5, 5));
    Handler off{"flyOff", [&] { delete b, b = nullptr; }};
    connect(*c, off);
    journal().clear();
    // The hover goes from c to b, but c's handler deletes b on the way: no flyOn:2 may follow, and
    // no trinket is left as the hover.
    w.updateHover(QZPoint(60, 5));
    EXPECT_EQ(journal(), (std::vector<std::string>{"flyOff:3", "event flyOff"}));
    EXPECT_EQ(QZTrinket::hoverTrinket, nullptr);

    // A drag handler that deletes the dragged trinket.
    Handler drag{"mouseUp", [&] { delete c, c = nullptr; }};
    // Connected to mouseUp, so c lives through the press and the drag and goes only at the
    // release.
    connect(*c, drag);
    c->mouseDragLink = nullptr;
    w.trinketMouseDown(QZPoint(5, 5));
    w.trinketMouseDrag(QZPoint(9, 9));
    w.trinketMouseUp(QZPoint(9, 9));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(w.getTarget(), nullptr);
}
