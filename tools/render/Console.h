#pragma once

/** What the renderer needs to know about the terminal it runs in. */
namespace Console
{
    /** True when standard error is a terminal (so a progress bar can be drawn there). */
    bool stderrIsTerminal();
}
