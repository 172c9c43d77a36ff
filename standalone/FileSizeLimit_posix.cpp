/*
 * Ignores SIGXFSZ process-wide, so an oversized write returns with EFBIG.
 */
#include "standalone/FileSizeLimit.h"

#include <csignal>

void makeFileSizeLimitAWriteError()
{
    std::signal (SIGXFSZ, SIG_IGN);
}
