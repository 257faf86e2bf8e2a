// makepento: prints the pentomino shape table as the lines of a C++ string literal, made from
// each piece's first orientation by the turn and mirror rules (tools/lib/pentofix.h).
#include "pentofix.h"

#include <cstdio>

int main() {
    std::fputs(fixtures::pentominoShapeSource().c_str(), stdout);
    return 0;
}
