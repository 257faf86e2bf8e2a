/*
 * Builds a picture dialog out of child trinkets and reports which of its buttons was released. The
 * constructor puts up the background and the blocker, and addGraphic and addButton stack further
 * children above them. Each button's hit link leads to buttonPressed, which stores the selection,
 * fires the script event and then runs the completion link with the button's value. Scripts reach
 * the same methods through the links made in registerInterface.
 */
#include "rdialog.h"

#include "qzanim.h"
#include "qzlink.h"
#include "qzsys.h"
#include "qztkeys.h"
#include "rhotspot.h"
#include "rpbutton.h"

namespace {

QZSR sRDialogClass("RDialog", RDialog::create);

using Link = QZLinkToObj<RDialog>;

// A played animation of the resource at its own position, or null.
QZAnimation* animationOf(std::int16_t id, QZTrinketWindow* w) {
    if (!QZAnimation::sourceURL || !w)
        return nullptr;
    QZIStream* stream = QZAnimation::sourceURL(id);
    if (!stream)
        return nullptr;
    auto* a = new QZAnimation(stream, kQZEmbeddedCoordinate, kQZEmbeddedCoordinate, w);
    a->play();
    return a;
}

} // namespace

RDialog::RDialog(std::int16_t backgroundId, std::int32_t layer, const QZLink* done,
                 QZTrinketWindow* w)
    : QZMultiTrinket(w, kQZRedrawRegion) {
    const QZRect screen = QZSysGetScreenRect(0);
    setZ(layer);
    setMovable(0);
    corralled = 0;
    QZTrinketWindow* first = QZTrinketWindow::firstWindow;
    if (QZAnimation* background = animationOf(backgroundId, first))
        addTrinket(background, kBackgroundOffset, 1, 1);
    if (first) {
        // The offsets add to the dialog's layer: in a dialog at layer 100 the blocker lies at 101,
        // the background at 102, graphics at 103 and buttons at 104.
        blocker = new RHotSpot(screen, layer + kBlockerOffset, first);
        addTrinket(blocker, kBlockerOffset, 1, 1);
    }
    keyHold = std::make_unique<QZTKeyHolder>(w, nullptr);
    completion = done ? done->clone() : nullptr;
}

RDialog::~RDialog() {
    // Released by hand so that the key hold ends before the completion link goes; left to the
    // member's own destructor it would end after this body.
    keyHold.reset();
    delete completion;
    completion = nullptr;
}

QZScriptableObject* RDialog::create() {
    const auto id = static_cast<std::int16_t>(readIntClamped(nextArg()));
    const std::int32_t layer = readIntClamped(nextArg());
    QZTrinketWindow* w = QZTrinketWindow::firstWindow;
    if (!w)
        return nullptr;
    return new RDialog(id, layer, nullptr, w);
}

void RDialog::addGraphic(std::int16_t animationId) {
    QZAnimation* graphic = animationOf(animationId, QZTrinketWindow::firstWindow);
    if (!graphic)
        return;
    addTrinket(graphic, kGraphicOffset, 1, 1);
    graphic->setTouchy(0); // clicks go to what lies below it
}

void RDialog::addButton(std::int16_t animationId, std::int32_t value) {
    QZTrinketWindow* first = QZTrinketWindow::firstWindow;
    if (!first)
        return;
    auto* button = new RPButton(animationId, first);
    // Tested before the button is added, so a rejected one is neither counted nor linked.
    if (!button->hasFrames()) {
        delete button; // nothing to show or press
        return;
    }
    button->userValue = value;
    addTrinket(button, kButtonOffset, 1, 1);
    ++buttonCount;
    const Link hit(this, &RDialog::buttonPressed, button);
    QZLinkReplace(button->hitLink, &hit);
}

void RDialog::buttonPressed(void* pressed) {
    auto* button = static_cast<RPButton*>(pressed);
    selectedButton = button;
    // Read before the event fires, because a handler may delete the dialog and the button with it;
    // alive is likewise tested before completion is touched.
    const std::int32_t value = button ? button->userValue : 0;
    QZGuard alive(*this);
    fireEvent("buttonPressed");
    if (!alive || !completion)
        return;
    // The link may delete the dialog, and with it the link: it runs from a copy.
    QZLink* running = completion->clone();
    // The number travels in the pointer itself: value 7 arrives as the pointer 7, to be cast back
    // and never dereferenced.
    running->callWith(reinterpret_cast<void*>(static_cast<std::intptr_t>(value)));
    delete running;
}

void RDialog::registerInterface() {
    const Link getter(this, &RDialog::getSelectedText);
    addDataProperty("selectedButton", nullptr, &getter);
    const Link add(this, &RDialog::scriptAddButton);
    addMethod("addButton", &add);
    const Link graphic(this, &RDialog::scriptAddGraphic);
    addMethod("addGraphic", &graphic);
    addEvent("buttonPressed");
}

void RDialog::getSelectedText(void* b) {
    // An empty result means no button was pressed yet, which keeps it apart from a pressed button
    // whose value is 0.
    if (selectedButton)
        writeResult(b, selectedButton->userValue);
    else
        writeResult(b, std::string_view());
}

void RDialog::scriptAddButton() {
    const auto id = static_cast<std::int16_t>(readIntClamped(nextArg()));
    const std::int32_t value = readIntClamped(nextArg());
    addButton(id, value);
}

void RDialog::scriptAddGraphic() {
    addGraphic(static_cast<std::int16_t>(readIntClamped(nextArg())));
}
