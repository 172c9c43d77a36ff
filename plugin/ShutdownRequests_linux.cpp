#include "ShutdownRequests.h"

// Linux: Ctrl-C reaches the framework's own handler, which quits.
void routeShutdownRequestsToQuit() {}
