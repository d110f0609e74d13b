// Flow tables and flume or weir device lists: the input's first bytes pick
// the flow settings and a level, the rest is the file, read both as a flow
// table and as a device list. The flow of any level by the table and by
// each equation device is a finite number, as the flow displays need; the
// texts of the devices are well-formed UTF-8, whichever encoding the file
// was read in.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "builds/flow/FlowFiles.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Cp1252.h"

namespace {

void CheckFlow(const flow::FlowSettings& s, const flow::FlowEquation& eq, const flow::FlowTable& table, double level,
               std::string_view units) {
    const auto r = flow::ComputeFlow(s, units, eq, table, level);
    FUZZ_CHECK(std::isfinite(r.flow) && std::isfinite(r.velocity));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    flow::FlowSettings s;
    s.FlowUnits = in.ConsumeIntegralInRange<uint8_t>(0, 5);
    s.LevelOffsetType = in.ConsumeIntegralInRange<uint8_t>(0, 4);
    s.LevelOffset = in.ConsumeIntegralInRange<int>(-1000, 1000) / 100.0;
    const double level = in.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
    const std::string units = in.ConsumeBool() ? "Inches" : "Feet";
    const std::string text = in.ConsumeRemainingBytesAsString();

    flow::FlowTable table;
    if (flow::ParseFlowTable(text, table)) {
        FUZZ_CHECK(table.Size() <= flow::FlowTable::kMaxPoints);
        for (const auto& p : table.Points()) FUZZ_CHECK(std::isfinite(p.Level) && std::isfinite(p.Flow));
        s.FlowMode = flow::kTable;
        CheckFlow(s, flow::FlowEquation{}, table, level, units);
    } else {
        FUZZ_CHECK(table.Empty());
    }

    FUZZ_CHECK(platform::IsValidUtf8(platform::TextFileToUtf8(text)));
    std::vector<flow::SkippedLine> skipped;
    const auto devices =
        flow::ParseDeviceListText(text, [](const std::string&) { return flow::TableFileRead{}; }, &skipped);
    for (const auto& line : skipped) FUZZ_CHECK(platform::IsValidUtf8(line.text) && line.number >= 1);
    for (const auto& d : devices) {
        FUZZ_CHECK(platform::IsValidUtf8(d.Tag) && platform::IsValidUtf8(d.Name) && platform::IsValidUtf8(d.FileName));
        // At most eight characters (UTF-8: count the bytes that start one).
        FUZZ_CHECK(std::count_if(d.Tag.begin(), d.Tag.end(), [](char c) { return (c & 0xC0) != 0x80; }) <= 8);
        if (d.Type != flow::FlowDevice::kEquation) continue;
        s.FlowMode = flow::kFlume;
        CheckFlow(s, flow::FlowEquation{d.DevOffset, d.DevExponent, d.DevCoefficient}, flow::FlowTable{}, level, units);
    }

    double number = 0;
    (void)flow::ParseNumberToken(text, number);
    (void)flow::ResolveTablePath(text, "/opt/tavimo");
    (void)flow::FileNameOfTablePath(text);
    return 0;
}
