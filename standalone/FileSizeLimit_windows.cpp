#include "standalone/FileSizeLimit.h"

// Windows has no file-size limit signal: a write that cannot be made fails as any other.
void makeFileSizeLimitAWriteError() {}
