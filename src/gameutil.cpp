/*
 * Converts palette colours to hue, saturation and value, raises the value and converts them back,
 * so hue and saturation are kept up to rounding. It also narrows the log's 64-bit number reading
 * to 16 bits. No state is kept between calls.
 */
#include "gameutil.h"

#include "gamelog.h"
#include "qzcolor.h"

#include <algorithm>
#include <cmath>

void brightenPalette(QZColor* palette, std::int32_t) {
    if (!palette)
        return;
    // The palette needs at least 246 entries; those outside the range are left alone.
    for (int e = 10; e <= 245; ++e) {
        QZColor& c = palette[e];
        const double r = c.red, g = c.green, b = c.blue;
        const double mx = std::max({r, g, b});
        const double mn = std::min({r, g, b});
        double v = mx / 65535.0;
        const double s = mx == 0 ? 0 : (mx - mn) / mx;
        double h = 0;
        if (s != 0) {
            // For red 32768, green 16384 and blue 0, d is 32768, gc is 0.5 and bc is 1, so h
            // becomes 30 and v rises from 0.50 to 0.63. Sector 0 then gives about 0.63, 0.315 and
            // 0.
            const double d = mx - mn;
            const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
            if (r == mx)
                h = bc - gc;
            else if (g == mx)
                h = 2 + rc - bc;
            else
                h = 4 + gc - rc;
            h *= 60;
            // Magenta has bc 0 and gc 1, giving -60, which becomes 300.
            if (h < 0)
                h += 360;
        }
        v = std::min(v + 0.13, 1.0);
        double R, G, B;
        if (s == 0) {
            R = G = B = v;
        } else {
            const double hh = h / 60.0;
            const int sector = static_cast<int>(h) / 60;
            const double f = hh - std::floor(hh);
            const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
            switch (sector % 6) {
            case 0:
                R = v, G = t, B = p;
                break;
            case 1:
                R = q, G = v, B = p;
                break;
            case 2:
                R = p, G = v, B = t;
                break;
            case 3:
                R = p, G = q, B = v;
                break;
            case 4:
                R = t, G = p, B = v;
                break;
            default:
                R = v, G = p, B = q;
                break;
            }
        }
        auto channel = [](double x) {
            return static_cast<std::uint16_t>(std::clamp(x * 65535.0, 0.0, 65535.0));
        };
        c = QZColor(channel(R), channel(G), channel(B), kQZColorRGB);
        if (c.red >= 0xFF00 && c.green >= 0xFF00 && c.blue >= 0xFF00)
            c.red = c.green = c.blue = 0xFE00;
    }
}

// "40000" gives -25536 and "65536" gives 0.
std::int16_t parseScriptShort(const char* text) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(parseScriptNumber64(text)));
}
