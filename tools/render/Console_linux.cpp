/*
 * Asks POSIX isatty about the standard error descriptor; redirected output gives false.
 */
#include "Console.h"

#include <unistd.h>

bool Console::stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}
