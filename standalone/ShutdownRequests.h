#pragma once

/**
    Makes every way in which the system asks the application to end lead to a normal quit, which
    stores the processor's state. Called once the framework has started.
*/
void routeShutdownRequestsToQuit();
