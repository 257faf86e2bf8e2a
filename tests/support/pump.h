// The message pump of tests: takes, translates and dispatches what is queued, as the main
// loop does, without waiting.
#pragma once

// Dispatches queued messages until the queue is empty or limit messages went through;
// answers how many were dispatched (limit means the queue kept filling).
int pumpMessages(int limit = 1000);
// Takes queued messages without dispatching them, limit at most.
void dropMessages(int limit = 10000);
