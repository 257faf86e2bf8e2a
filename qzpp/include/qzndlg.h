// Native controls: the system's buttons, scroll bars, list boxes and edit fields as child
// windows of a framework window, with links for their events. The window routes their
// notifications, moves the focus with Tab and turns Return into a press of its default push button.
#pragma once

#include <cstdint>

#include "qzcolor.h"
#include "qzrect.h"
#include "win/types.h"
#include "win/user.h" // WNDPROC

class QZFont;
class QZLink;
class QZWindow;

class QZNControl {
public:
    QZNControl(const QZNControl&) = delete;
    QZNControl& operator=(const QZNControl&) = delete;
    virtual ~QZNControl();

    // WM_CTLCOLOR*: the control's colours in the device context; answers the brush.
    virtual win::HBRUSH onColor(win::HDC dc);
    virtual win::WNDPROC getDefaultProc() = 0;
    virtual void lostFocus();
    virtual void gotFocus();
    virtual void setColors(const QZColor& text, const QZColor& back);
    virtual void setFont(QZFont* font);
    // A notification: the two words of WM_COMMAND (wParam, lParam) or of a scroll message.
    virtual void command(win::WPARAM first, win::LPARAM second) = 0;
    virtual void setLink(const QZLink* link);
    virtual QZRect getBounds() const { return bounds; }
    virtual void setBounds(const QZRect& r);
    virtual void moveTo(std::int32_t x, std::int32_t y);
    virtual void offset(std::int32_t dx, std::int32_t dy);
    virtual void setSize(std::int32_t width, std::int32_t height);
    virtual void show(bool visible);
    virtual bool isVisible() const;
    virtual void setText(const char* text);
    // In a shared buffer, at most 255 characters.
    virtual const char* getText();
    virtual void setFocus();
    virtual void enable(bool on);
    virtual const char* className() const = 0;

    bool isEnabled() const;
    bool hasFocus() const;
    void setTextColor(const QZColor& c) { textColor = c; }
    void setBackgroundColor(const QZColor& c) { backColor = c; }
    void setLostFocusLink(const QZLink* link);
    void setGotFocusLink(const QZLink* link);

    win::HWND getHandle() const { return handle; }
    QZWindow* getWindow() const { return window; }
    std::int32_t getTabKind() const { return tabKind; }
    // The control whose system window is h, or null.
    static QZNControl* fromHandle(win::HWND h);

    win::HBRUSH brush = nullptr;
    std::int32_t tabKind = 1; // 0 skipped by Tab, 1 a Tab stop, 2 keeps Tab for itself
    QZRect bounds;
    QZColor textColor{0, 0, 0};
    QZColor backColor{0, 0, 0};
    QZFont* font = nullptr;
    win::HWND handle = nullptr;
    QZWindow* window = nullptr;
    QZLink* actionLink = nullptr;
    QZLink* lostFocusLink = nullptr;
    QZLink* gotFocusLink = nullptr;

protected:
    QZNControl(QZWindow* window, const QZRect& bounds, std::int32_t tabKind, QZFont* font,
               const QZColor& text, const QZColor& back);
    // Makes the system control and subclasses it with the window's child procedure.
    void create(const char* cls, const char* title, win::DWORD style, win::WNDPROC& classProc);
};

class QZNButton : public QZNControl {
public:
    ~QZNButton() override;
    void command(win::WPARAM first, win::LPARAM second) override;
    win::WNDPROC getDefaultProc() override;
    void setCheck(std::int32_t state);
    std::int32_t getCheck();

    win::DWORD style;

protected:
    QZNButton(QZWindow* window, const QZRect& bounds, const char* title, win::DWORD style,
              const QZColor& text, const QZColor& back, QZFont* font);
};

class QZNScrollBar : public QZNControl {
public:
    // Vertical when the rectangle is higher than wide; the range runs from 0 to rangeMax.
    QZNScrollBar(QZWindow* window, const QZRect& bounds, std::int32_t rangeMax,
                 std::int32_t pageStep);
    ~QZNScrollBar() override;
    win::WNDPROC getDefaultProc() override;
    // The scroll codes of the low word move the position; changeLink hears of a real change.
    void command(win::WPARAM first, win::LPARAM second) override;
    const char* className() const override { return "QZNScrollBar"; }
    void setRange(std::int32_t rangeMax);
    std::int32_t getRangeMax() const { return rangeMax; }
    std::int32_t getPosition();
    void setPosition(std::int32_t position);
    void setChangeLink(const QZLink* link);

    std::int32_t pageStep;
    std::int32_t rangeMax;
    QZLink* changeLink = nullptr;
};

class QZNPushButton : public QZNButton {
public:
    QZNPushButton(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                  const QZColor& back, QZFont* font = nullptr);
    ~QZNPushButton() override;
    bool isDefault() const;
    void setDefault(bool on);
    const char* className() const override { return "QZNPushButton"; }
};

class QZNCheckBox : public QZNButton {
public:
    QZNCheckBox(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                const QZColor& back, QZFont* font = nullptr);
    const char* className() const override { return "QZNCheckBox"; }
};

class QZNRadioButton : public QZNButton {
public:
    QZNRadioButton(QZWindow* window, const QZRect& bounds, const char* title, const QZColor& text,
                   const QZColor& back, QZFont* font = nullptr);
    const char* className() const override { return "QZNRadioButton"; }
};

class QZNListBox : public QZNControl {
public:
    // Sorted; many selected with multiple (ranges with Shift and Ctrl when also extended);
    // in columns of equal width when columns is above 1.
    QZNListBox(QZWindow* window, const QZRect& bounds, bool multiple, bool extended,
               const QZColor& text, const QZColor& back, std::int32_t columns = 1,
               QZFont* font = nullptr);
    ~QZNListBox() override;
    win::WNDPROC getDefaultProc() override;
    // LBN_SETFOCUS the action link; a double click or Return openLink; a change of the
    // selection selectLink.
    void command(win::WPARAM first, win::LPARAM second) override;
    const char* className() const override { return "QZNListBox"; }

    void setOpenLink(const QZLink* link);
    void setSelectLink(const QZLink* link);
    void addString(const char* text);
    void insertString(std::int32_t index, const char* text);
    void deleteString(std::int32_t index);
    void setString(std::int32_t index, const char* text);
    // The plain files that match the pattern.
    void addFiles(const char* pattern);
    std::int32_t getCount();
    // In a shared buffer; empty on error.
    const char* getString(std::int32_t index);
    void select(std::int32_t index, bool on);
    // The selected items in order, one cursor shared by every list box: -1 after the last.
    std::int32_t firstSelected();
    std::int32_t nextSelected();
    void setCaret(std::int32_t index);
    std::int32_t getCaret();

    QZLink* openLink = nullptr;
    QZLink* selectLink = nullptr;
    std::int32_t reserved = 0;
    bool multiple;
};

class QZNEdit : public QZNControl {
public:
    QZNEdit(QZWindow* window, const QZRect& bounds, const char* text, bool multiLine,
            bool scrollBars, QZFont* font, const QZColor& textColor, const QZColor& back,
            win::DWORD style = 0);
    ~QZNEdit() override;
    win::HBRUSH onColor(win::HDC dc) override;
    win::WNDPROC getDefaultProc() override;
    void lostFocus() override {}
    void gotFocus() override {}
    // A press in it the action link; EN_SETFOCUS and EN_KILLFOCUS the focus links; EN_CHANGE
    // marks it modified and calls changeLink.
    void command(win::WPARAM first, win::LPARAM second) override;
    void setText(const char* text) override;
    // The whole text, in a shared buffer.
    const char* getText() override;
    const char* className() const override { return "QZNEdit"; }

    void setChangeLink(const QZLink* link);
    bool isModified() const { return modified; }
    void setSelection(std::int32_t start, std::int32_t end);
    // The selected text in a shared buffer (empty when nothing is selected).
    const char* getSelection(std::int32_t* start, std::int32_t* end);
    void replaceSelection(const char* text);
    void scroll(std::int32_t columns, std::int32_t lines);
    std::int32_t getLineCount();
    // In a shared buffer of 512 bytes.
    const char* getLine(std::int32_t index);
    void copy();
    void cut();
    void paste();

    QZLink* changeLink = nullptr;
    bool modified = false;
    win::DWORD style;
    bool multiLine;
};

// Text shown in a read-only edit field, skipped by Tab; it takes no action link.
class QZNStaticText : public QZNEdit {
public:
    QZNStaticText(QZWindow* window, const QZRect& bounds, const char* text, QZFont* font,
                  const QZColor& textColor, const QZColor& back);
    void setLink(const QZLink*) override {}
    const char* className() const override { return "QZNStaticText"; }
};

// The clipboard's text for the edit fields; failures are alerts.
class QZEdit {
public:
    static void setClip(const char* text);
    // In a shared buffer; empty when there is none.
    static const char* getClip();
};
