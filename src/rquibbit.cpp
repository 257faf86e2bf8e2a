/*
 * Each screen is a set of children built the same way: beginScreen retires the previous set,
 * silences the speech and puts up a background, then the show method adds buttons whose links lead
 * back into this object. The constructor picks the first screen and starts an idle task, which
 * deletes retired children and starts chatter once nextIdleTime has passed. Speeches are numbered,
 * so that an end report is matched to the speech that caused it and can run the link chained
 * behind it. The player's choices leave as script events or through the class-wide exit link.
 * Progress such as the seen-flags is read and written through hubshared.
 */
#include "rquibbit.h"

#include "fontfact.h"
#include "gamelog.h"
#include "gamerand.h"
#include "hubwidg.h"
#include "places.h"
#include "qzanim.h"
#include "qzapp.h"
#include "qzguard.h"
#include "qzistream.h"
#include "qzlink.h"
#include "qzsys.h"
#include "qztask.h"
#include "rhotspot.h"
#include "rpbutton.h"
#include "rsport.h"
#include "rtext.h"
#include "rworldpt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Link = QZLinkToObj<RQuibbit>;

QZSR sRQuibbitClass("RQuibbit", RQuibbit::create);

// These ids go to the sound service and are counted apart from graphic ids: 30501 is the greeting
// here and the main menu's background in showMainMenu.
constexpr std::int16_t kGreeting = 30501;
constexpr std::int16_t kFirstInGame = 30505;
constexpr std::int16_t kFirstInPractice = 30514;
constexpr std::int16_t kFirstMainMenuInPractice = 30506;
constexpr std::int16_t kFirstCairoMap = 30511;
constexpr std::int16_t kFirstOasisMap = 30512;
constexpr std::int16_t kFirstProgressLevels = 30510;
constexpr std::int16_t kIdleSpeech = 30502; // and the two after it

constexpr std::int16_t kBackToMainMenu = 30558;
// Handed to selectLocation like a location id, so the sign-in reaches the script through the same
// "locationSelected" event.
constexpr std::int32_t kSignIn = 46;
constexpr std::int32_t kNameSize = 100; // terminator included

constexpr std::int32_t kChildLayer = 3;
// The index by which retireScreen finds a screen's children. The hot spot is added with index 1
// and so survives a change of screen.
constexpr std::int32_t kScreenIndex = 2;

// The number travels in the pointer value itself, so nothing is allocated or freed; numberOf turns
// it back, sign included.
void* numberArg(std::int32_t n) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(n));
}
std::int32_t numberOf(void* arg) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(arg));
}

// The signed difference survives the tick counter's wrap: with due 0xFFFFFFF0 and now 0x10 it is
// 32, so the time has passed. It holds while the two are less than 2^31 ticks apart. Equal times
// do not count as passed.
bool ticksPassed(std::uint32_t now, std::uint32_t due) {
    return static_cast<std::int32_t>(now - due) > 0;
}

// No id is in both this set and the oasis one, so the order in which showMainMenu asks does not
// matter.
bool onCairoMap(std::int32_t id) {
    return (id >= 1 && id <= 4) || id == 12 || id == 13 || id == 15 || id == 18 ||
           (id >= 21 && id <= 33);
}
bool onOasisMap(std::int32_t id) {
    return (id >= 5 && id <= 8) || id == 16 || (id >= 34 && id <= 40);
}

struct Row {
    const char* location;
    std::int32_t y;
};

constexpr Row kActivityRows[] = {
    {"CWS1", 89},  {"CWS2", 107}, {"OWS1", 125}, {"PWS1", 143}, {"CWS3", 183}, {"OWS2", 201},
    {"OWS4", 219}, {"PWS2", 237}, {"CWS4", 278}, {"OWS3", 296}, {"OMA", 335},  {"CMA", 378},
};

// Read twice by showProgressLevels, once for the level buttons and once for the check boxes, so an
// index means the same row in both. It has two rows more than the activity list, CBA1 and CBA2.
constexpr Row kLevelRows[] = {
    {"CWS1", 69},  {"CWS2", 85},  {"OWS1", 101}, {"PWS1", 117}, {"CBA1", 133},
    {"CWS3", 171}, {"OWS2", 187}, {"OWS4", 203}, {"PWS2", 219}, {"CWS4", 261},
    {"OWS3", 277}, {"CBA2", 314}, {"OMA", 330},  {"CMA", 367},
};

struct MapPlace {
    std::int16_t button;
    const char* location;
};

constexpr MapPlace kCairoPlaces[] = {
    {30522, "CBA2"}, {30523, "CHUB"}, {30524, "CWS1"}, {30525, "CWS2"},
    {30526, "CWS3"}, {30527, "CWS4"}, {30528, "CMA"},
};
constexpr MapPlace kOasisPlaces[] = {
    {30529, "OWS1"}, {30530, "OWS2"}, {30531, "OWS3"}, {30532, "OWS4"}, {30533, "OHUB"},
};

// Null while no animation source is installed, so callers have to test the result before building
// a trinket from it.
QZIStream* animationStream(std::int16_t id) {
    return QZAnimation::sourceURL ? QZAnimation::sourceURL(id) : nullptr;
}

// One stream per row: the first the hook's own, the others its clones.
std::vector<QZIStream*> streamsFor(std::int16_t id, std::size_t count) {
    std::vector<QZIStream*> streams;
    QZIStream* first = animationStream(id);
    // An empty result makes the callers' loops, which run to its size, add no rows.
    if (!first)
        return streams;
    streams.push_back(first);
    // The clones are taken here, before the first stream is handed to a trinket.
    for (std::size_t i = 1; i < count; ++i)
        streams.push_back(first->clone());
    return streams;
}

} // namespace

// Construction ---------------------------------------------------------------------------------

RQuibbit::RQuibbit(std::int32_t z, std::int32_t locationId, QZTrinketWindow* w)
    : QZMultiTrinket(w, kQZRedrawRegion) {
    // The port is published before the first hubshared read below.
    worldPort = std::make_unique<RWorldPort>();
    worldPort->registerInterface();
    hubshared::setWorldPort(worldPort.get());
    if (locationId == 0)
        locationId = locationNameToId(hubshared::readText("currentLocation").c_str());
    // This has to be set before the first screen is built: the main menu picks its map by it and
    // the activity list picks the row that closes.
    hubshared::setCurrentLocation(locationId);

    setZ(z);
    disableMoving();
    corralled = 0;
    speechHandle = -1;
    // Taken before any screen exists, because a covering background raises the window's value.
    // Screens that do not cover, and the destructor, go back to this one.
    savedMinLiveZ = w ? w->getMinLiveZ() : kQZTrinketMinLiveZ;
    selectedLocation = 0;
    // Set before the first speech, whose end may be reported while it is still starting;
    // speechDone finds the hub through this pointer.
    liveHub = this;

    // Lies under the whole 640 by 480 area, so a press that no button takes closes the hub. That
    // works on the main menu, which leaves the hot spot live.
    hotSpot = new RHotSpot(QZRect(0, 0, 640, 480), z + 1, w);
    addTrinket(hotSpot, 1, 1, 1);
    const Link closing(this, &RQuibbit::close);
    QZLinkReplace(hotSpot->mouseDownLink, &closing);

    if (hubshared::readNumber("inGame") == 0) {
        // The screen comes before the greeting, since building a screen stops whatever is being
        // said.
        showChooseActivity();
        const Link next(this, &RQuibbit::speakById, numberArg(kFirstInPractice));
        // The introduction is chained behind the greeting only while its flag is clear. The flag
        // is set at once, so a greeting cut short does not bring the introduction back next time.
        speak(kGreeting, hubshared::readNumber("seenChooseActivity") == 0 ? &next : nullptr);
        hubshared::write("seenChooseActivity", "1");
    } else {
        showMainMenu();
        const Link next(this, &RQuibbit::speakById, numberArg(kFirstInGame));
        speak(kGreeting, hubshared::readNumber("seenQuibbitInGame") == 0 ? &next : nullptr);
        hubshared::write("seenQuibbitInGame", "1");
    }

    const Link tick(this, &RQuibbit::idleTick);
    idleTask = std::make_unique<QZTask>(&tick, 0);
    if (QZApp* app = QZApp::getApp()) {
        app->removeTask(idleTask.get());
        app->addTask(idleTask.get());
    }
    nextIdleTime = QZSysTicks() + kIdleTicks;

    // Unlike the links to speakById above, this one has no speech id bound to it. It is shared by
    // the class and points at this hub, so the destructor has to clear it.
    const Link notVisited(this, &RQuibbit::speakById);
    MapButton::setNotVisitedLink(&notVisited);
}

RQuibbit::~RQuibbit() {
    // Goes first, so that no idle tick can reach a hub that is partly torn down.
    idleTask.reset(); // leaves the task list
    // Another hub may have published its own port since; in that case the shared port and location
    // are left to it.
    if (hubshared::worldPort() == worldPort.get()) {
        hubshared::setWorldPort(nullptr);
        hubshared::setCurrentLocation(0);
    }
    worldPort.reset();
    stopSpeech();
    pendingSpeechLink.reset();
    MapButton::setNotVisitedLink(nullptr);
    if (window) {
        // Worked out before the values are put back, so that the window is redrawn only when a
        // screen had really altered them.
        const bool changed = window->getMinLiveZ() != savedMinLiveZ || !window->drawBackground;
        window->setMinLiveZ(savedMinLiveZ);
        window->drawBackground = 1;
        if (changed && !window->destroying)
            window->invalidateAll();
    }
    if (liveHub == this)
        liveHub = nullptr;
    hotSpot = nullptr;
    // Retired trinkets are no longer children, so the hub has to delete them itself.
    deleteRetired();
}

QZScriptableObject* RQuibbit::create() {
    // Script arguments are taken in order, z and then the location, and both are consumed even
    // when no hub can be made.
    const std::int32_t z = parseScriptNumberWrapped(nextArg());
    const std::string location = nextArg();
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!QZAnimation::sourceURL || !w)
        return nullptr;
    return new RQuibbit(z, locationNameToId(location.c_str()), w);
}

void RQuibbit::registerInterface() {
    QZMultiTrinket::registerInterface();
    // Scripts see the location's name rather than its id; the getter works it out when asked.
    const Link getter(this, &RQuibbit::getSelectedLocationText);
    addDataProperty("selectedLocation", nullptr, &getter);
    addEvent("closed");
    addEvent("locationSelected");
}

void RQuibbit::getSelectedLocationText(void* buffer) {
    writeResult(buffer, selectedLocation ? locationName(selectedLocation) : "");
}

void RQuibbit::setExitLink(const QZLink* link) {
    // showMainMenu takes this link while it builds its exit button, so it has to be set before
    // that screen is shown.
    QZLinkReplace(exitLink, link);
}

QZLink* RQuibbit::getExitLink() {
    return exitLink;
}

// Children -------------------------------------------------------------------------------------

QZTrinket* RQuibbit::placeButton(QZTrinket* trinket, const QZLink* link, std::int32_t frame) {
    // The cast is unchecked: callers must pass an RPButton, as addButton and addButtonAt do.
    auto* button = static_cast<RPButton*>(trinket);
    button->clickSoundID = kClickSound;
    addTrinket(button, kChildLayer, kScreenIndex, 1);
    QZLinkReplace(button->hitLink, link);
    // Frame 3 goes with a button that takes no input. showMainMenu asks for it, with a null link,
    // when there is no map to offer.
    if (frame == 3)
        button->setTouchy(0);
    button->setFrame(frame, 0);
    return button;
}

QZTrinket* RQuibbit::addButton(std::int16_t resId, const QZLink* link, std::int32_t frame) {
    return placeButton(new RPButton(resId, window), link, frame);
}

QZTrinket* RQuibbit::addButtonAt(std::int16_t resId, std::int32_t x, std::int32_t y,
                                 const QZLink* link, std::int32_t frame) {
    return placeButton(new RPButton(QZPoint(x, y), resId, window), link, frame);
}

// Returns 1 when a picture was made and 0 when the resource gave no stream; showPage3 uses that to
// find out whether a page exists.
std::int32_t RQuibbit::setBackground(std::int16_t resId, std::int32_t covers) {
    std::int32_t made = 0;
    if (QZIStream* stream = window ? animationStream(resId) : nullptr) {
        auto* picture =
            new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, window);
        picture->stop();
        addTrinket(picture, 2, kScreenIndex, 1);
        if (cursor_) {
            picture->pressCursor = cursor_;
            picture->hoverCursor = cursor_;
        }
        // The pointer has not moved but what lies under it has, so the hover state is worked out
        // again.
        window->updateHover(QZEventGetLocation());
        made = 1;
    }
    backgroundId = made ? resId : 0;
    if (!window)
        return made;
    // Covering: the scene below, and the hub's own hot spot, are neither drawn nor touchable.
    const std::int32_t minZ = covers ? getZ() + 2 : savedMinLiveZ;
    // With the hub at z 100 a covering screen sets the lowest live z to 102, just above the hot
    // spot at 101.
    const std::int32_t drawBelow = covers ? 0 : 1;
    // Going from one covering screen to another changes neither value and so spares the full
    // redraw.
    if (window->getMinLiveZ() != minZ || window->drawBackground != drawBelow) {
        window->setMinLiveZ(minZ);
        window->drawBackground = drawBelow;
        window->invalidateAll();
    }
    return made;
}

void RQuibbit::retireScreen() {
    // A screen changes from the hit of one of its own buttons, which is still in its call:
    // the old screen leaves the hub and the sight at once and is deleted on the loop's next
    // turn.
    std::vector<QZTrinket*> leaving;
    // The leaving children are collected first, because removing one would change the list being
    // walked.
    for (const auto* e = getChildren().getHead(); e; e = e->next) {
        if (e->data->index == kScreenIndex) {
            // Ownership passes from the child list to the retired list, so that removal does not
            // end the trinket's life.
            e->data->owned = 0;
            leaving.push_back(e->data->trinket);
        }
    }
    for (QZTrinket* t : leaving) {
        removeTrinket(t);
        t->setTouchy(0);
        t->hide();
        retired.push_back(t);
    }
}

void RQuibbit::deleteRetired() {
    std::vector<QZTrinket*> gone;
    // The list is emptied before the first deletion, so anything retired meanwhile goes into a
    // fresh list and not into the one being walked.
    gone.swap(retired);
    for (QZTrinket* t : gone)
        delete t;
}

std::int32_t RQuibbit::beginScreen(std::int16_t background, std::int32_t covers) {
    // This must come before setBackground: the new picture carries the same index and would be
    // retired along with the old screen.
    retireScreen();
    stopSpeech();
    return setBackground(background, covers);
}

void RQuibbit::firstTimeSpeech(const char* flag, std::int16_t speech) {
    // Screens call this last, since beginScreen would cut off a speech started earlier.
    if (hubshared::readNumber(flag) == 0)
        speak(speech, nullptr);
    hubshared::write(flag, "1");
}

// Screens --------------------------------------------------------------------------------------

void RQuibbit::showMainMenu() {
    // Does not cover: the scene stays visible and the hot spot behind the buttons stays live.
    beginScreen(30501, 0);
    addButton(30502, exitLink);
    const Link closing(this, &RQuibbit::close);
    addButton(30503, &closing);
    const Link signIn(this, &RQuibbit::selectLocationArg, numberArg(kSignIn));
    addButton(30504, &signIn);
    const Link options(this, &RQuibbit::showOptions);
    addButton(30505, &options);
    const bool inGame = hubshared::readNumber("inGame") != 0;
    // In a game the button opens the map that holds the current location: id 22 gives the Cairo
    // map, id 16 the oasis map, and id 9 is on neither, so the button is shown dead. In practice
    // the activity list takes its place.
    if (inGame) {
        const std::int32_t here = hubshared::currentLocation();
        const Link cairo(this, &RQuibbit::showCairoMap);
        const Link oasis(this, &RQuibbit::showOasisMap);
        if (onCairoMap(here))
            addButton(30506, &cairo);
        else if (onOasisMap(here))
            addButton(30506, &oasis);
        else
            addButton(30506, nullptr, 3);
    } else {
        const Link list(this, &RQuibbit::showChooseActivity);
        addButton(30507, &list);
    }
    const Link topics(this, &RQuibbit::showTopicMenu);
    addButton(30508, &topics);
    const Link levels(this, &RQuibbit::showProgressLevels);
    addButton(30509, &levels);
    const Link pages(this, &RQuibbit::showPage1);
    addButton(30510, &pages);
    if (!inGame && hubshared::readNumber("seenQuibbitInPractice") == 0) {
        speak(kFirstMainMenuInPractice, nullptr);
        hubshared::write("seenQuibbitInPractice", "1");
    }
}

void RQuibbit::showChooseActivity() {
    beginScreen(30556, 1);
    const std::int32_t here = hubshared::currentLocation();
    for (const Row& row : kActivityRows) {
        const std::int32_t id = locationNameToId(row.location);
        const Link closing(this, &RQuibbit::close);
        const Link select(this, &RQuibbit::selectLocationArg, numberArg(id));
        // The row of the place where the player already is fires "closed" instead of selecting it
        // again.
        addButtonAt(30557, 82, row.y, id == here ? static_cast<const QZLink*>(&closing) : &select);
    }
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
    const Link levels(this, &RQuibbit::showProgressLevels);
    addButton(30559, &levels);
    const Link signIn(this, &RQuibbit::selectLocationArg, numberArg(kSignIn));
    addButton(30560, &signIn);
}

void RQuibbit::showCairoMap() {
    beginScreen(30575, 1);
    for (const MapPlace& place : kCairoPlaces) {
        const std::int32_t id = locationNameToId(place.location);
        const Link select(this, &RQuibbit::selectLocationArg, numberArg(id));
        // Map buttons do not pass through placeButton, so no click sound or frame is set for them
        // here. The location id is given twice: in the link, for the selection, and to the button
        // itself.
        addTrinket(new MapButton(place.button, &select, id, window), kChildLayer, kScreenIndex, 1);
    }
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
    firstTimeSpeech("seenCairoMap", kFirstCairoMap);
}

void RQuibbit::showOasisMap() {
    beginScreen(30520, 1);
    for (const MapPlace& place : kOasisPlaces) {
        const std::int32_t id = locationNameToId(place.location);
        const Link select(this, &RQuibbit::selectLocationArg, numberArg(id));
        addTrinket(new MapButton(place.button, &select, id, window), kChildLayer, kScreenIndex, 1);
    }
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
    firstTimeSpeech("seenOasisMap", kFirstOasisMap);
}

void RQuibbit::showProgressLevels() {
    beginScreen(30515, 1);
    std::string name = hubshared::readText("playerName");
    // One place is left for the terminator, so a name of 120 bytes is cut to 99.
    if (name.size() > kNameSize - 1)
        name.resize(kNameSize - 1);
    // The text takes a use of its own: the hub gives its use back at once.
    QZFont* font = FontFactory::useTTFont("Dado", 0, 14);
    auto* text = new RText(name.c_str(), font, 10, 333, 1, 0, window);
    FontFactory::doneUsingFont(font);
    addTrinket(text, kChildLayer, kScreenIndex, 1);

    constexpr std::size_t kRows = sizeof kLevelRows / sizeof kLevelRows[0];
    const std::vector<QZIStream*> levels = streamsFor(30516, kRows);
    // The bound is the number of streams, not kRows: it is 0 when the source gives none, and 14
    // otherwise.
    for (std::size_t i = 0; i < levels.size(); ++i)
        addTrinket(
            new BigOleButtonGroup(levels[i], kLevelRows[i].location, 420, kLevelRows[i].y, window),
            kChildLayer, kScreenIndex, 1);
    const std::vector<QZIStream*> boxes = streamsFor(30517, kRows);
    // The same rows are walked again, so each check box at x 582 stands level with the button
    // group at x 420.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        addTrinket(
            new AutoLevelCheckBox(kLevelRows[i].location, boxes[i], 582, kLevelRows[i].y, window),
            kChildLayer, kScreenIndex, 1);

    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
    if (hubshared::readNumber("inGame") == 0) {
        const Link list(this, &RQuibbit::showChooseActivity);
        addButton(30519, &list);
    }
    firstTimeSpeech("seenProgressLevels", kFirstProgressLevels);
}

void RQuibbit::showOptions() {
    beginScreen(30511, 1);
    // The argument says whether the music is off, so the "on" button passes 0 and the "off" button
    // 1.
    const Link on(this, &RQuibbit::setMusicOffArg, numberArg(0));
    addButtonAt(30512, 266, 144, &on);
    const Link off(this, &RQuibbit::setMusicOffArg, numberArg(1));
    addButtonAt(30513, 319, 144, &off);
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
}

void RQuibbit::showTopicMenu() {
    beginScreen(30541, 1);
    // Topics 1 to 6 use the buttons 30548 to 30553, and showTopic gives them the backgrounds 30542
    // to 30547.
    for (std::int32_t n = 1; n <= 6; ++n) {
        const Link topic(this, &RQuibbit::showTopicArg, numberArg(n));
        addButton(static_cast<std::int16_t>(30547 + n), &topic);
    }
    const Link menu(this, &RQuibbit::showMainMenu);
    addButtonAt(kBackToMainMenu, 583, 7, &menu);
}

void RQuibbit::showTopic(std::int32_t n) {
    // The number is not checked here and has to be 1 to 6: 7 would already reach 30548, the first
    // topic's button.
    beginScreen(static_cast<std::int16_t>(30541 + n), 1);
    const Link topics(this, &RQuibbit::showTopicMenu);
    addButton(30555, &topics);
}

void RQuibbit::showPage1() {
    beginScreen(30535, 1);
    const Link forward(this, &RQuibbit::showPage2);
    addButton(30539, &forward);
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
}

void RQuibbit::showPage2() {
    beginScreen(30536, 1);
    const Link back(this, &RQuibbit::showPage1);
    addButton(30538, &back);
    const Link forward(this, &RQuibbit::showPage3);
    addButton(30539, &forward);
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
}

void RQuibbit::showPage3() {
    // Whether there is a page 4: its background is tried, then taken away again.
    retireScreen();
    stopSpeech();
    const std::int32_t hasPage4 = setBackground(30580, 1);
    // The trial picture was added with the screen index, so this call retires it like any other
    // screen and puts this page's background in its place.
    beginScreen(30537, 1);
    const Link back(this, &RQuibbit::showPage2);
    addButton(30538, &back);
    if (hasPage4) {
        const Link forward(this, &RQuibbit::showPage4);
        addButton(30539, &forward);
    }
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
}

void RQuibbit::showPage4() {
    beginScreen(30580, 1);
    const Link back(this, &RQuibbit::showPage3);
    addButton(30538, &back);
    const Link menu(this, &RQuibbit::showMainMenu);
    addButton(kBackToMainMenu, &menu);
}

void RQuibbit::showTopicArg(void* n) {
    showTopic(numberOf(n));
}

// Speech ---------------------------------------------------------------------------------------

void RQuibbit::speak(std::int16_t id, const QZLink* link) {
    stopSpeech();
    // Without a sound service the speech counts as over at once, so whatever is chained behind it
    // still happens.
    if (!soundURLEx) {
        if (link) {
            // A copy is called, so it stays valid even if the call destroys the owner of the link
            // that was passed in.
            const std::unique_ptr<QZLink> now(link->clone());
            now->call();
        }
        return;
    }
    // The chained link has to be in place before the sound starts, because the end may be reported
    // from within the start.
    pendingSpeechLink.reset(link ? link->clone() : nullptr);
    const std::uint32_t serial = ++speechSerial;
    // The link carries a number and not the hub's address, so a report that arrives after the hub
    // has gone touches no dead object.
    const QZLinkToFct done(&RQuibbit::speechDone, reinterpret_cast<void*>(std::uintptr_t{serial}));
    QZGuard alive(*this);
    // If speech 5 ends inside this call, finishedSerial is 5 and -1 is stored instead of the
    // returned handle. If its end started speech 6, speechSerial is 6 and the handle stored for
    // that one is kept. The call may also delete the hub, which is what the guard is for.
    const std::int32_t handle = soundURLEx(id, &done, 0);
    if (!alive)
        return;
    // A speech that ended during its own start has nothing left to stop; one that started
    // the next from its end left that one's handle.
    if (speechSerial == serial)
        speechHandle = finishedSerial == serial ? -1 : handle;
}

void RQuibbit::speakById(void* id) {
    speak(static_cast<std::int16_t>(numberOf(id)), nullptr);
}

void RQuibbit::stopSpeech() {
    if (stopSoundURL && speechHandle != -1) {
        stopSoundURL(speechHandle);
        speechHandle = -1;
        // Its chain goes with it, even should its end still be reported.
        ++speechSerial;
        pendingSpeechLink.reset();
    }
    // Done even when nothing was playing, so each new screen and each new speech puts the chatter
    // off by another 420 ticks.
    nextIdleTime = QZSysTicks() + kIdleTicks;
}

void RQuibbit::speechDone(void* serial) {
    // Only the speech now playing counts: not one that was stopped or outlived its hub.
    RQuibbit* hub = liveHub;
    // Once speech 5 has been stopped speechSerial is 6 or more, and a late report carrying 5 is
    // ignored.
    if (hub &&
        hub->speechSerial == static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(serial)))
        hub->speechFinished();
}

void RQuibbit::speechFinished() {
    // Cleared before the chained link runs: that link may call speak, which would otherwise try to
    // stop the sound that has just ended.
    speechHandle = -1;
    finishedSerial = speechSerial;
    // The link may start the next speech, which replaces the pending link: it runs on its own.
    const std::unique_ptr<QZLink> next = std::move(pendingSpeechLink);
    // The link may delete the hub, so only the local pointer is used from here on.
    if (next)
        next->call();
}

void RQuibbit::idleTick() {
    deleteRetired();
    const std::uint32_t now = QZSysTicks();
    if (!ticksPassed(now, nextIdleTime)) {
        // One tick past the due time, because ticksPassed is still false at the due time itself.
        QZSysWakeAtTick(nextIdleTime + 1);
        return;
    }
    if (speechHandle == -1) {
        // The remainder picks one of three speeches: 2 gives 30504. The next idle time needs no
        // setting here, since speak moves it on through stopSpeech.
        speak(static_cast<std::int16_t>(kIdleSpeech + gameRand() % 3), nullptr);
    } else {
        // While something is being said the chatter waits another full interval instead of
        // starting when the speech ends.
        nextIdleTime = now + kIdleTicks;
        QZSysWakeAtTick(nextIdleTime + 1);
    }
}

// Exits and options ----------------------------------------------------------------------------

void RQuibbit::selectLocation(std::int32_t id) {
    // Stored before the event fires, so that the script's handler can already read the new
    // "selectedLocation".
    selectedLocation = id;
    // The script may delete the hub, and with it the pressed button: nothing is touched after.
    fireEvent("locationSelected");
}

void RQuibbit::selectLocationArg(void* id) {
    selectLocation(numberOf(id));
}

void RQuibbit::close() {
    fireEvent("closed");
}

void RQuibbit::setMusicOff(std::int32_t flag) {
    // Any other value changes neither the music nor the stored setting.
    if (flag != 0 && flag != 1)
        return;
    // The two settings run opposite ways: flag 1 passes 0 as enabled and stores "1" as off.
    RScenePort::setBackgroundMusicEnabled(flag == 0 ? 1 : 0);
    hubshared::write("isBackgroundMusicOff", flag == 0 ? "0" : "1");
}

void RQuibbit::setMusicOffArg(void* flag) {
    setMusicOff(numberOf(flag));
}
