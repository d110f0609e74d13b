// The setup file of the general build (the general keys only).
#include "fuzz/SetupFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SetupFileOneInput(data, size);
}
