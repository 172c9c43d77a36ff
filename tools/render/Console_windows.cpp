/*
 * Asks the C runtime whether stderr's descriptor is a character device.
 */
#include "Console.h"

#include <io.h>
#include <cstdio>

bool Console::stderrIsTerminal()
{
    return _isatty (_fileno (stderr)) != 0;
}
