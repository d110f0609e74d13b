// The setup file of the flow build, with its fifteen flow keys.
#include "fuzz/SetupFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SetupFileOneInput(data, size);
}
