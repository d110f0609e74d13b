#pragma once
// The multi-logger program's reading commands: each fills the client record
// it is given instead of the module-level variables. The server radio must
// already be routed to the logger (SelectClient); these only exchange
// frames, and show no message: a failure is the false result.
#include <span>
#include <string>

#include "access/core/ClientRecord.h"

namespace multi {

// Command 0F, up to three sends. FirmwareVersion whenever a reply arrives;
// the channel counts and SODSupported only when the counts are valid (1..8
// analog, 0..2 pulse), which the result tells.
bool ReadLoggerInfo(ClientRecord& record);
// Command 0C, up to three sends: RecordCount, StatusWord, LoggingState.
bool ReadLoggerStatus(ClientRecord& record);
// Command 00, one send: LoggerClock, which is "00/00/00 00:00:00" after a
// failure.
bool ReadLoggerClock(ClientRecord& record);
// The logger information, the settings image (decoded into the record),
// the status and the clock, each read repeated up to three times. When the
// flow block (logger addresses 512..679) cannot be read, nothing is
// decoded: the record keeps all the settings of its last complete read,
// and the status and clock are read still.
bool ReadSettings(ClientRecord& record);

} // namespace multi
