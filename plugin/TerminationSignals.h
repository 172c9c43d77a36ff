#pragma once

/** The standalone application treats the signals that end a session (SIGTERM from a logout or
    `kill`, SIGHUP from a closed terminal) as it treats Ctrl-C: it quits through its message loop
    and stores its state. Call once the framework is initialised; a signal that was ignored when
    the application started stays ignored. Nothing to do where there are no such signals. */
void quitOnTerminationSignals();
