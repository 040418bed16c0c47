// Feeds arbitrary bytes to the reader of a job's shadow file, as the spooler
// finds them in its folder at start: a shadow it accepts encodes back to the
// same bytes and holds a job it could queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Machine/spooler/JobShadow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto shadow = DecodeJobShadow({data, size});
    if (!shadow) return 0;
    const auto again = EncodeJobShadow(*shadow);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    if (shadow->info.jobId == 0 || shadow->info.printerName.empty()) std::abort();
    return 0;
}
