// Polygon regions and their combinations against a pixel set on a small grid.
//
// Input: byte 0 holds the fill mode (bit 0) and a wide-x switch (bit 1); byte 1 the point count;
// then two bytes per point; then groups of five bytes, each a combination mode and a rectangle.
#include "win/region.h"

#include "pixelgrid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Grid = fixtures::PixelGrid<-8, 40>;
using Pixels = Grid::Pixels;
constexpr int kLo = Grid::kLo;
constexpr int kHi = Grid::kHi;

std::size_t at(int x, int y) {
    return Grid::at(x, y);
}

int coord(std::uint8_t b) {
    return b % 40 - 4;
}

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// The region's rectangles must be banded, lie on the grid, not overlap and cover exactly want;
// its region data must list the same rectangles.
void checkRegion(win::HRGN h, const Pixels& want) {
    const win::Region* r = win::regionOf(h);
    check(r != nullptr && r->isValid());
    std::vector<char> buf(win::GetRegionData(h, 0, nullptr));
    auto* data = reinterpret_cast<win::RGNDATA*>(buf.data());
    check(win::GetRegionData(h, static_cast<win::DWORD>(buf.size()), data) == buf.size());
    check(data->rdh.nCount == r->rectCount());
    Pixels covered;
    for (std::size_t i = 0; i < data->rdh.nCount; ++i) {
        const win::RECT rc = win::rgnDataRects(data)[i];
        check(rc.left >= kLo && rc.right <= kHi && rc.top >= kLo && rc.bottom <= kHi);
        for (int y = rc.top; y < rc.bottom; ++y) {
            for (int x = rc.left; x < rc.right; ++x) {
                check(!covered.test(at(x, y)));
                covered.set(at(x, y));
            }
        }
    }
    check(covered == want);
    for (int y = kLo; y < kHi; ++y) {
        for (int x = kLo; x < kHi; ++x) {
            check((win::PtInRegion(h, x, y) != 0) == want.test(at(x, y)));
        }
    }
    const int kind = win::GetRgnBox(h, &data->rdh.rcBound);
    check(kind == (want.none()           ? win::NULLREGION
                   : r->rectCount() == 1 ? win::SIMPLEREGION
                                         : win::COMPLEXREGION));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int mode = (data[0] & 1) != 0 ? win::WINDING : win::ALTERNATE;
    const bool wide = (data[0] & 2) != 0;
    std::size_t count = data[1] % 32;
    std::size_t pos = 2;
    std::vector<win::POINT> pts;
    for (; pts.size() < count && pos + 1 < size; pos += 2) {
        pts.push_back({coord(data[pos]), coord(data[pos + 1])});
    }
    if (wide) {
        // Far-apart x values: only the banding rules can be checked.
        for (win::POINT& p : pts) {
            p.x *= win::Region::kMaxCoord / 36;
        }
        win::Region r;
        check(r.setPolygon(pts.data(), pts.size(), mode) && r.isValid());
        return 0;
    }
    win::HRGN h = win::CreatePolygonRgn(pts.data(), static_cast<int>(pts.size()), mode);
    if (pts.size() < 2) {
        check(h == nullptr);
        return 0;
    }
    check(h != nullptr);
    Pixels want = Grid::polygon(pts, mode);
    checkRegion(h, want);
    win::HRGN other = win::CreateRectRgn(0, 0, 0, 0);
    for (; pos + 4 < size; pos += 5) {
        const int op = data[pos] % 4 + 1;
        const win::RECT rc{coord(data[pos + 1]), coord(data[pos + 2]), coord(data[pos + 3]),
                           coord(data[pos + 4])};
        win::SetRectRgn(other, rc.left, rc.top, rc.right, rc.bottom);
        want = Grid::combine(want, Grid::rect(rc), op);
        check(win::CombineRgn(h, h, other, op) != win::ERROR);
        checkRegion(h, want);
    }
    win::DeleteObject(other);
    win::DeleteObject(h);
    return 0;
}
