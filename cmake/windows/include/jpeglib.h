// MinGW only, first on the framework's include path. The framework includes the system's jpeglib.h
// inside a namespace of its own and then names that namespace's `boolean`. Windows' headers have
// already declared `::boolean` by then, so libjpeg declares none inside the namespace; this brings
// the global one in (the same type: unsigned char).
#include_next <jpeglib.h>
using ::boolean;
