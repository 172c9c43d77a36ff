// Windows: a held key repeats as key-downs only already.

#include "standalone/KeyRepeat.h"

void makeKeyRepeatsDetectable() {}
