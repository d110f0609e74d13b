#pragma once
// The general build TavimoLoggerII: its versions of the replaceable
// procedures. The settings image is the general part alone (290 bytes, no
// oxygen block), no value is derived from other channels, and a relay logger
// (device type 220) shows its four relays in place of meter columns 4 to 8
// and in four columns of the history list. bind_general.cpp forwards the
// shared declarations here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "logger/History.h"
#include "logger_app/logic/SetupFile.h"

namespace general {

// ---- Settings image (config.h) ----
inline constexpr int kImageSize = 290;
// The general part into a zero-filled 290-byte image.
bool EncodeSettings(std::vector<uint8_t>& image);
// The general part from bytes 0..289, with no defaults set first; false at
// the first field that runs past the end of the image. Bytes beyond 289 are
// not looked at.
bool DecodeSettings(std::span<const uint8_t> image);
// The factory settings of the general part.
void SetDefaultSettings();

// ---- Settings transfer (cmd.h) ----
// Writes 8..135, 136..249 and 256..303, reads 8+242 and 256+48 back and
// compares the 290 bytes. The oxygen block's addresses are never touched.
bool ProgramSettings();
// Reads 8+242, then 256+48; decodes and shows the summary only when both
// were read. Then the status, the readings and the clock in every case.
void ReadSettings();
// Decodes a whole 290-byte image and shows the settings summary.
void ShowSettingsImage(std::span<const uint8_t> image);

// ---- Logger information with the relay switch (cmd.h) ----
// Command 0F. A valid reply sets the channel counts, the sample-on-demand
// flag and gDeviceType and switches the relay display on for device type
// 220 (again at every such reply: the states go back to unknown). No reply
// or another device type switches a shown relay display off. A reply with
// channel counts out of range returns false and changes neither the counts,
// gDeviceType nor the display (the firmware version is taken).
bool ReadLoggerInfo();

// ---- Live readings (LiveReadings.h) ----
// Every column shows its own scaled readings; with the relay display on
// and device type 220, the relay states are decoded afterwards.
void ShowReadings();
// gRelayModes from the text channel 2's value label shows, then
// ShowRelayStates.
void DecodeRelayModes();
// Tells the main window to paint the indicators from gRelayModes.
void ShowRelayStates();

// ---- History list (History.h) ----
// The analog columns, then "Relay 1".."Relay 4" (950 twips) while the relay
// display is on, then the pulse columns.
std::vector<HistoryColumn> HistoryColumns();
// Analog cells are the channels' own values; relay cells decode channel 2's
// engineering value of the record ("---" when channel 2 is not enabled).
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells);

// ---- Setup file (SetupFile.h) ----
// Nothing: the general settings only. A "[DO]" section of the oxygen
// build's files is skipped like any unknown key.
SetupFileBuildPart SetupFileBuildKeys();

} // namespace general
