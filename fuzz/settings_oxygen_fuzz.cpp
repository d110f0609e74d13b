// The dissolved-oxygen build's settings image (315 bytes), through its codec.
#include "fuzz/SettingsImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SettingsImageOneInput(data, size);
}
