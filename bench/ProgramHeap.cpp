// Every benchmark process keeps freed memory as the programs do (they set it up at start).
#include "platform/HeapReuse.h"

namespace {

const bool heapSetUp = (SetUpHeapReuse(), true);

} // namespace
