// Marks of the program's start-up, for measuring where its time goes. With
// BRIVAL_STARTUP_TRACE set, each mark writes one line to standard error: the milliseconds
// since the moment the variable gives (nanoseconds since the epoch, as `date +%s%N` prints
// them; any other value counts from the first mark) and the mark's name. Unset, a mark costs
// one test.
#pragma once

namespace win {

void startupMark(const char* what);

} // namespace win
