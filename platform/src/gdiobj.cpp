// The common base of GDI objects, their handles and DeleteObject.
#include "win/gdiobj.h"

#include <mutex>
#include <unordered_set>

namespace win {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const GdiObject*> live;
};

Registry& registry() {
    static Registry* r = new Registry; // outlives every static object
    return *r;
}

} // namespace

GdiObject::GdiObject(int type) : type_(type) {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.live.insert(this);
}

GdiObject::~GdiObject() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    r.live.erase(this);
}

bool gdiIsLive(HGDIOBJ h, int type) {
    if (h == nullptr) {
        return false;
    }
    Registry& r = registry();
    std::lock_guard g(r.lock);
    if (r.live.count(h) == 0) {
        return false;
    }
    return type == 0 || h->objectType() == type;
}

std::size_t gdiLiveCount() {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    return r.live.size();
}

BOOL DeleteObject(HGDIOBJ h) {
    if (!gdiIsLive(h) || h->stock) {
        return FALSE;
    }
    // An object still selected into a device context is not deleted.
    if (h->selections > 0) {
        return FALSE;
    }
    delete h;
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ h) {
    return gdiIsLive(h) ? static_cast<DWORD>(h->objectType()) : 0;
}

} // namespace win
