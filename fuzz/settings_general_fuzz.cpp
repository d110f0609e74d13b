// The general build's settings image (290 bytes), through its codec.
#include "fuzz/SettingsImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzsupport::SettingsImageOneInput(data, size);
}
