/*
 * Runs the hub's level buttons, automatic-levelling boxes and map buttons, whose state comes from
 * properties of one world port held in a file static. The port and the current location must be
 * set before the widgets are built, because constructors read them to choose the first picture. A
 * press captures the mouse, a drag previews the result, and a release acts only with the pointer
 * still inside. For a level button the release calls a link into its group, which may ask for
 * confirmation before it writes the level.
 */
#include "hubwidg.h"

#include "gamelog.h"
#include "places.h"
#include "player.h"
#include "qzapp.h"
#include "qzguard.h"
#include "qzistream.h"
#include "qzlink.h"
#include "rdialog.h"
#include "rworldpt.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace {

// Borrowed and not deleted here, so it must be set to null or replaced before the port is
// destroyed.
RWorldPort* sWorldPort = nullptr;
std::int32_t sCurrentLocation = 0;
// One link for all map buttons, unlike the press link that each button has for itself.
QZLink* sNotVisitedLink = nullptr;

// The argument list is static and shared, so what an earlier access left is cleared first. A null
// argument is pushed as an empty string, which keeps the later ones in their positions.
void pushArgs(std::initializer_list<const char*> args) {
    QZScriptableObject::clearArgs();
    for (const char* a : args)
        QZScriptableObject::pushArg(a ? a : "");
}

bool pointerInside(QZTrinket& t) {
    return t.contains(QZEventGetLocation());
}

// A link's argument that carries a small number.
void* numberArg(std::int32_t n) {
    // The number travels as the pointer's own value: 3 becomes the address 3, which must never be
    // dereferenced. numberOf reverses this.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(n));
}
std::int32_t numberOf(void* arg) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(arg));
}

// Through a copy: the owner of the link may go during the call.
void callCopy(const QZLink& link) {
    const std::unique_ptr<QZLink> copy(link.clone());
    copy->call();
}

} // namespace

// Shared state ---------------------------------------------------------------------------------

namespace hubshared {

RWorldPort* worldPort() {
    return sWorldPort;
}
void setWorldPort(RWorldPort* port) {
    sWorldPort = port;
}
std::int32_t currentLocation() {
    return sCurrentLocation;
}
void setCurrentLocation(std::int32_t id) {
    sCurrentLocation = id;
}

std::string readText(const char* name, std::initializer_list<const char*> args) {
    if (!sWorldPort)
        return "";
    // Nothing may come between filling the shared arguments and the access that uses them, or
    // other arguments could take their place.
    pushArgs(args);
    const char* value = sWorldPort->getProperty(name);
    return value ? value : "";
}

std::int32_t readNumber(const char* name, std::initializer_list<const char*> args) {
    // The temporary string lives to the end of the whole expression, so its characters stay valid
    // while they are parsed.
    return parseScriptNumberWrapped(readText(name, args).c_str());
}

void write(const char* name, const char* value, std::initializer_list<const char*> args) {
    if (!sWorldPort)
        return;
    pushArgs(args);
    sWorldPort->setProperty(name, value);
}

} // namespace hubshared

// BigOleButton ---------------------------------------------------------------------------------

std::int32_t BigOleButton::frameFor(std::int32_t levelColor, std::int32_t level,
                                    std::int32_t selected) {
    // Colour 1, level 3, selected gives 16 + 8 + 2 + 1 = 27, and its pressed picture is 28. A rest
    // frame is thus 1 or 3 above a multiple of 4, which setSelected relies on.
    return levelColor * 16 + (level - 1) * 4 + (selected ? 2 : 0) + 1;
}

BigOleButton::BigOleButton(QZIStream* stream, std::int32_t x, std::int32_t y,
                           std::int32_t levelColor, std::int32_t level, std::int32_t selected,
                           const QZLink* link, QZTrinketWindow* w)
    : QZAnimation(stream, x, y, w), baseFrame(frameFor(levelColor, level, selected)),
      pressLink(QZLinkClone(link)) {
    setFrame(baseFrame, 0);
}

BigOleButton::~BigOleButton() {
    delete pressLink;
    pressLink = nullptr;
}

void BigOleButton::mouseDown() {
    // Only the shown frame changes; baseFrame keeps the rest picture to return to.
    setFrame(baseFrame + 1, 0);
    setCapture(1, 0);
}

void BigOleButton::doubleClick() {
    // The second of two quick clicks counts as a full press, so its release can act as well.
    mouseDown();
}

void BigOleButton::mouseDrag() {
    // The picture follows the pointer out of the button and back in, showing whether a release at
    // this point would act.
    if (pointerInside(*this)) {
        showPressCursor();
        setFrame(baseFrame + 1, 0);
    } else {
        showDefaultCursor();
        setFrame(baseFrame, 0);
    }
}

void BigOleButton::mouseUp() {
    setCapture(0, 0);
    if (pointerInside(*this) && pressLink) {
        // The call may destroy this button, and the guard is what tells whether its members can
        // still be used.
        QZGuard alive(*this);
        callCopy(*pressLink);
        if (!alive)
            return;
    }
    // If the call changed the selection, baseFrame is already the new one, so the right rest
    // picture appears.
    setFrame(baseFrame, 0);
}

void BigOleButton::setSelected(std::int32_t flag) {
    // Only the bit worth 2 changes: 25 becomes 27 and 27 becomes 25 again, with colour and level
    // kept. Repeating a call with the same flag has no further effect.
    baseFrame = flag ? (baseFrame | 2) : (baseFrame & ~2);
    setFrame(baseFrame, 0);
}

// BigOleButtonGroup ----------------------------------------------------------------------------

BigOleButtonGroup::BigOleButtonGroup(QZIStream* stream, const char* activityCode, std::int32_t x,
                                     std::int32_t y, QZTrinketWindow* w)
    : QZMultiTrinket(w, kQZRedrawRegion), code(activityCode ? activityCode : "") {
    // Without a port this reads as 0, which matches no level, so no button starts selected.
    const std::int32_t current = hubshared::readNumber("currentLevel", {code.c_str()});
    // The clones are taken before the first button takes the stream over.
    QZIStream* streams[4] = {stream, nullptr, nullptr, nullptr};
    // The first entry is the caller's own stream and is skipped. With a null stream all four
    // entries are null.
    for (QZIStream*& s : std::span(streams).subspan(1))
        s = stream ? stream->clone() : nullptr;
    for (std::int32_t level = 1; level <= 4; ++level) {
        const std::string levelText = std::to_string(level);
        const std::int32_t colour =
            hubshared::readNumber("levelColor", {levelText.c_str(), code.c_str()});
        QZIStream* s = streams[level - 1];
        // The level is packed into the link as its argument. The button clones the link, so this
        // local may end with the loop pass.
        const QZLinkToObj<BigOleButtonGroup> pressed(this, &BigOleButtonGroup::levelPressed,
                                                     numberArg(level));
        // The buttons stand 24 apart: level 3 is placed at x + 48.
        auto* b = new BigOleButton(s, x + 24 * (level - 1), y, colour, level, current == level,
                                   &pressed, w);
        // The level doubles as the id that button looks up, so 1 to 4 are taken and the
        // confirmation uses 5.
        addTrinket(b, 3, level, 1);
    }
    changed = 0;
}

BigOleButton* BigOleButtonGroup::button(std::int32_t level) const {
    // The cast gives null both for an id that is not there and for a member that is no level
    // button.
    return dynamic_cast<BigOleButton*>(getTrinket(level));
}

QZMultiTrinket* BigOleButtonGroup::dialog() const {
    return dynamic_cast<QZMultiTrinket*>(getTrinket(5));
}

void BigOleButtonGroup::levelPressed(void* level) {
    selectLevel(numberOf(level));
}

bool BigOleButtonGroup::needsConfirmation() const {
    const std::int32_t here = hubshared::currentLocation();
    // CMA can ask even when the hub was opened elsewhere. It asks at once if opened from there
    // with inGame at 0; otherwise it needs at least one visit and CMASolved still at 0.
    if (code == "CMA") {
        if (hubshared::readNumber("inGame") == 0 && here == kLocationCMA)
            return true;
        return hubshared::readNumber("visitedCount", {"CMA"}) > 0 &&
               hubshared::readNumber("CMASolved") == 0;
    }
    // Any other activity asks only when it is the place the hub was opened from.
    if (here != locationNameToId(code.c_str()))
        return false;
    // The property name is built from the code, so PWS1 reads PWS1Solved. Once solved, these three
    // change without a question; an activity not listed always asks here.
    for (const char* solvable : {"PWS1", "PWS2", "OMA"})
        if (code == solvable)
            return hubshared::readNumber((code + "Solved").c_str()) == 0;
    return true;
}

void BigOleButtonGroup::selectLevel(std::int32_t level) {
    // Stored before any decision, because applyLevel takes the level from here, possibly only
    // after the dialog is answered.
    requestedLevel = level;
    if (hubshared::readNumber("currentLevel", {code.c_str()}) == level)
        return;
    // After one applied change, later changes in this group go through without a question.
    if (changed == 0 && needsConfirmation())
        openConfirmation();
    else
        applyLevel();
}

void BigOleButtonGroup::openConfirmation() {
    const QZLinkToObj<BigOleButtonGroup> done(this, &BigOleButtonGroup::levelDialogDone);
    auto* dialog = new RDialog(code == "CMA" ? kCMAQuestion : kQuestion, 0, &done, window);
    // Joined first, so that the group's settings do not make the picture touchy again.
    addTrinket(dialog, 4, 5, 1);
    dialog->addGraphic(kQuestionGraphic);
    dialog->addButton(kYes, kYes);
    dialog->addButton(kNo, kNo);
}

void BigOleButtonGroup::levelDialogDone(void* buttonValue) {
    // The dialog leaves before the level is applied. An answer other than kYes writes nothing and
    // keeps the old selection, though requestedLevel still holds the refused level.
    removeTrinkets(5);
    if (static_cast<std::int16_t>(numberOf(buttonValue)) == kYes)
        applyLevel();
}

void BigOleButtonGroup::applyLevel() {
    // Setting all four also clears the old selection, so at most one button is left selected.
    for (std::int32_t level = 1; level <= 4; ++level)
        if (BigOleButton* b = button(level))
            b->setSelected(level == requestedLevel);
    hubshared::write("currentLevel", std::to_string(requestedLevel).c_str(), {code.c_str()});
    changed = 1;
}

// AutoLevelCheckBox ----------------------------------------------------------------------------

AutoLevelCheckBox::AutoLevelCheckBox(const char* activityCode, QZIStream* stream, std::int32_t x,
                                     std::int32_t y, QZTrinketWindow* w)
    : QZAnimation(stream, x, y, w), code(activityCode ? activityCode : "") {
    // Any nonzero value counts as on and is stored as 1; without a port the box starts off.
    enabled = hubshared::readNumber("isAutoLevelingEnabled", {code.c_str()}) != 0 ? 1 : 0;
    setFrame(enabled ? 1 : 2, 0);
}

void AutoLevelCheckBox::mouseDown() {
    // Previews the opposite state: an enabled box shows frame 2 while pressed. The state itself
    // changes only in mouseUp.
    setFrame(enabled ? 2 : 1, 0);
    setCapture(1, 0);
}

void AutoLevelCheckBox::doubleClick() {
    mouseDown();
}

void AutoLevelCheckBox::mouseDrag() {
    if (pointerInside(*this)) {
        showPressCursor();
        setFrame(enabled ? 2 : 1, 0);
    } else {
        showDefaultCursor();
        setFrame(enabled ? 1 : 2, 0);
    }
}

void AutoLevelCheckBox::mouseUp() {
    setCapture(0, 0);
    // The state has not been touched yet, so a release outside has nothing to undo or write.
    if (!pointerInside(*this))
        return;
    enabled = enabled ? 0 : 1;
    setFrame(enabled ? 1 : 2, 0);
    hubshared::write("isAutoLevelingEnabled", enabled ? "1" : "0", {code.c_str()});
}

// MapButton ------------------------------------------------------------------------------------

MapButton::MapButton(std::int16_t resId, const QZLink* link, std::int32_t locationId,
                     QZTrinketWindow* w)
    : RPButton(resId, w), pressLink(QZLinkClone(link)) {
    // The hub's own location is tested first, so it gets state 2 whatever its visit count.
    if (locationId == hubshared::currentLocation()) {
        state = 2;
    } else {
        char name[kLocationNameSize];
        locationIdToName(locationId, name);
        // A count that cannot be read is 0 and gives state 3; a single visit is enough for state
        // 1. The state is also the number of the rest frame.
        state = hubshared::readNumber("visitedCount", {name}) < 1 ? 3 : 1;
    }
    setFrame(state, 0);
}

MapButton::~MapButton() {
    delete pressLink;
    pressLink = nullptr;
}

void MapButton::setNotVisitedLink(const QZLink* link) {
    QZLinkReplace(sNotVisitedLink, link);
}

QZLink* MapButton::getNotVisitedLink() {
    return sNotVisitedLink;
}

void MapButton::mouseDown() {
    // A place never visited takes no capture and cannot be entered; the press only passes the
    // speech number to the shared link.
    if (state == 3) {
        if (sNotVisitedLink)
            sNotVisitedLink->callWith(numberArg(kNotVisitedSpeech));
        return;
    }
    // The pressed picture is also the rest picture of the hub's own location, so pressing that one
    // shows no change.
    setFrame(2, 0);
    setCapture(1, 0);
}

void MapButton::doubleClick() {
    mouseDown();
}

void MapButton::mouseDrag() {
    if (state == 3)
        return;
    if (pointerInside(*this)) {
        showHoverCursor();
        setFrame(2, 0);
    } else {
        showDefaultCursor();
        setFrame(state, 0);
    }
}

void MapButton::mouseUp() {
    setCapture(0, 0);
    // The press link may take the button away with its hub: nothing of it is touched after.
    if (state != 3 && pointerInside(*this) && pressLink)
        callCopy(*pressLink);
}
