#include "TerminationSignals.h"

// Windows ends a session through window messages, which the framework already turns into a
// request to quit that stores the state.
void quitOnTerminationSignals() {}
