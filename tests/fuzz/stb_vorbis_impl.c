/* The packaged decoder's source, built here with the fuzzer's sanitizers
   so that its memory faults are seen, not only the library's crashes. */
#include <stb/stb_vorbis.h>
