// The hot spot: an invisible clickable rectangle (a red frame when "outlined"), with free user
// data and cursors by id.
#pragma once

#include <cstdint>
#include <string>

#include "qzao.h"
#include "qzhook.h"

class QZCursor;
class QZLink;

class RHotSpot : public QZTrinket {
public:
    RHotSpot(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             std::int32_t layer, QZTrinketWindow* window);
    RHotSpot(const QZRect& r, std::int32_t layer, QZTrinketWindow* window);
    ~RHotSpot() override;

    QZScriptableObject* duplicate() override { return nullptr; }
    void registerInterface() override;
    void draw() override;

    void setOutlined(std::int32_t flag);
    std::int32_t isOutlined() const { return outlined; }
    // Both cursors from the cursor source; nothing without one.
    void setAOCursor(std::int16_t id);
    const char* getUserData() const { return userData ? userData->c_str() : ""; }

    using CursorURL = QZCursor* (*)(std::int16_t id);
    static void setDeleteHook(const QZLink* hook) { deleteHook.set(hook); }
    static QZLink* getDeleteHook() { return deleteHook.get(); }
    static void setCursorURL(CursorURL url) { cursorURL.set(url); }
    static CursorURL getCursorURL() { return cursorURL.get(); }
    // Left, top, right, bottom and layer; in the first trinket window.
    static QZScriptableObject* create();

private:
    // Told with every object of the class destroyed.
    static inline QZClassHook<QZLink> deleteHook;
    void setUserDataText(void* v);
    void scriptSetCursor();

    std::int32_t outlined = 0;
    std::string* userData = nullptr; // owned; null until first set

    static inline QZClassHook<CursorURL> cursorURL;
};
