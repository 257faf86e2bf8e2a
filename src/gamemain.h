// The game's main function: the whole start-up in its order, the main loop, and the
// shutdown steps, the last of which always run.
#pragma once

void gameMain();
