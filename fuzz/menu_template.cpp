// MENU templates over arbitrary bytes: a menu whose items all answer, or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "win/menu.h"

namespace {

void walk(win::HMENU m, int depth) {
    if (depth > 32)
        std::abort();
    const int n = win::GetMenuItemCount(m);
    for (int i = 0; i < n; ++i) {
        char text[256];
        win::GetMenuStringA(m, static_cast<win::UINT>(i), text, sizeof text, win::MF_BYPOSITION);
        if (win::HMENU sub = win::GetSubMenu(m, i))
            walk(sub, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win::HMENU m = win::LoadMenuIndirectA(data, static_cast<win::DWORD>(size));
    if (!m)
        return 0;
    walk(m, 0);
    win::DestroyMenu(m);
    return 0;
}
