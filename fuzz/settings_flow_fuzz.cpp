// The flow build's settings image (458 bytes, with the flow block), through its codec.
#include "fuzz/SettingsImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SettingsImageOneInput(data, size);
}
