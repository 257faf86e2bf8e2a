#include "gamerand.h"

#include "rvar.h"

// The script engine holds the program's one generator; the game draws from it too.
void gameSrand(std::uint32_t seed) {
    YRandom::seed(seed);
}

std::int32_t gameRand() {
    return YRandom::next();
}

std::int32_t randomBelow(std::int32_t n, std::int32_t avoid) {
    if (n <= 0)
        return 0;
    std::int32_t r = gameRand() % n;
    if (r == avoid)
        r = (r + 1) % n;
    return r;
}

void shuffle(std::int32_t* values, std::int32_t n) {
    if (!values || n <= 1)
        return;
    for (std::int32_t k = 0; k < 2 * n; ++k) {
        std::int32_t i = randomBelow(n, -1);
        std::int32_t j = randomBelow(n, i);
        std::int32_t t = values[i];
        values[i] = values[j];
        values[j] = t;
    }
}
