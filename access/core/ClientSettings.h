#pragma once
// The multi-logger program's default settings, and the flow device of one
// remote logger loaded into its client record.
//
// The program keeps no module-level flow table: each logger's table lives
// in its record (loaded by ValidateFlowDevice after every settings read),
// the setup editor's browse button loads into a table of its own. The flume
// and weir lists are one pair for the program (flow::FlumeList,
// flow::WeirList, read at start-up with flow::LoadDeviceLists).
#include "access/core/ClientRecord.h"
#include "builds/flow/FlowFiles.h"

namespace multi {

// Bound to SetDefaultSettings: the general defaults of every build, with
// "%" on channel 1 like every channel but the supply channel (the last,
// "Volts" 0..24, unless the logger has one channel), and the flow
// defaults without flow calculation. FixedBaudRate keeps its value; the
// channel counts are read, not set; no flow table is touched.
void SetDefaultSettings();

// After a settings read: empties the record's flow table, then loads what
// its flow mode needs into the record (the flume or weir of the lists, or
// the table file, naming the device after the file). The problem found,
// if any; DeviceProblemText gives its message.
flow::DeviceProblem ValidateFlowDevice(ClientRecord& r);

} // namespace multi
