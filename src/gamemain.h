// The game's main function: the whole start-up in its order, the main loop, and the
// shutdown steps, the last of which always run.
#pragma once

// Answers the program's exit status: 0, or 1 when the start-up script could not run.
int gameMain();
