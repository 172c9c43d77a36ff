// Windows: a held key repeats as key-downs only already.

#include "KeyRepeat.h"

void makeKeyRepeatsDetectable() {}
