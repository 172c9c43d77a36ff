#pragma once

/**
    Makes a write past the process's file-size limit (`ulimit -f`) fail like any other write
    (EFBIG), so that saving a file under a limit is told as a failure instead of ending the
    program with SIGXFSZ and leaving a temporary file behind. Called once at start.
*/
void makeFileSizeLimitAWriteError();
