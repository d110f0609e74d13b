// The setup file of the dissolved-oxygen build, with its "[DO]" section.
#include "fuzz/SetupFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SetupFileOneInput(data, size);
}
