// Clock texts and number texts: the clock text the logger's clock is set
// from, the number readers that every typed or stored number goes through,
// the serial settings text, and the 3-byte decimal of the settings image.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/SerialPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string clock = in.ConsumeRandomLengthString(64);
    const std::string number = in.ConsumeRandomLengthString(64);
    const std::string settings = in.ConsumeRandomLengthString(32);
    const int32_t pattern = in.ConsumeIntegralInRange<int32_t>(0, 0xFFFFFF);

    ClockFields fields;
    fields.year = -7;
    if (!ParseClockText(clock, fields)) FUZZ_CHECK(fields.year == -7);

    (void)LeadingNumber(number);
    std::string copy = number;
    const double v = ValInvariant(copy);
    FUZZ_CHECK(copy.find(',') == std::string::npos);
    FUZZ_CHECK(!std::isnan(v));
    int32_t whole = 99;
    if (!TryParseLong(number, whole)) FUZZ_CHECK(whole == 0);

    platform::LineSettings line;
    (void)platform::ParseLineSettings(settings, line);

    const double d = DecodeDecimal24(pattern);
    FUZZ_CHECK(std::isfinite(d));
    (void)EncodeDecimal24(d);
    (void)FormatValue(d, pattern & 7);
    (void)FormatInvariant(d);
    return 0;
}
