#pragma once
// The flow build's fixed English texts and plain system message boxes, and
// the small rules of its windows that need no widget: the connect dialog's
// look, the per-user settings it keeps, the default export file name and
// the flow parameters in the first line of an export.
#include <string>
#include <utility>
#include <vector>

#include "logger/windows/frmConnect.h"

namespace flow {

// One message box: its text (lines joined by CR LF), style and title.
struct FlowMessage {
    const char* text;
    long style;
    const char* title;
};

namespace messages {
inline constexpr FlowMessage kWrongLoggerType{
    "Error: The Tavimo Flow Monitor software only works correctly\r\n"
    "with loggers that have three analog channels.",
    16, "Wrong Logger Type"};
inline constexpr FlowMessage kInitializationRequired{
    "Warning: the flash memory has not been programmed.\r\n"
    "You need to initialize the flash memory before proceeding.\r\n"
    "This may take up to 5 seconds.",
    49, "Initialization Required"};
inline constexpr FlowMessage kInitializationError{
    "Initialization Error: unable to correctly initialize the flash memory.", 16, "Initialization Error"};
inline constexpr FlowMessage kSynchronizeTime{"Do you want to set the logger time to equal the system time?", 68,
                                              "Synchronize Time"};
inline constexpr FlowMessage kUploadFailed{"Error: upload not successful!", 16, "Get History Data"};
inline constexpr FlowMessage kNoHistory{"No history in memory!", 64, "Get History Data"};
inline constexpr FlowMessage kClearHistory{"Are you sure you want to erase the history buffer?", 36, "Clear History"};
// A logger whose id cannot be read is no working connection (and is not
// offered the preparation, which would erase its memory).
inline constexpr FlowMessage kNoCommunication{"Error: unable to establish communication with logger.", 48,
                                              "Connect Error"};
inline constexpr FlowMessage kSettingsNotRead{"Error: unable to establish communication with logger.", 48, "Setup"};
inline constexpr FlowMessage kPackHistory{
    "This operation will remove each record from the displayed data that has identical\r\n"
    "measurements compared with the previous record. \r\n\r\n"
    "Note that this will not change the history data in the logger.\r\n\r\n"
    "Select YES to proceed.",
    68, "Pack History Data"};
inline constexpr FlowMessage kExportFailed{"Error: file was not saved correctly.", 16, "Save As"};
inline constexpr const char* kDownloadTitle = "Get History Data";
} // namespace messages

// Shows a plain system message box; returns the result code of the button
// pressed (msgbox::kOk ...). Tests answer it from MessageBoxScript.
long ShowFlowMessage(const std::string& text, long style, const std::string& title);
long ShowFlowMessage(const FlowMessage& m);

// The "Bad Units" warning about channel 1's units text.
std::string BadUnitsText(const std::string& units);
inline constexpr long kBadUnitsStyle = 64;
inline constexpr const char* kBadUnitsTitle = "Bad Units";

// "Logger firmware version = 12".
std::string FirmwareVersionText(int firmware);

// The connect dialog of the flow build: fixed English captions and
// messages in plain system boxes; hidden from the dial on.
ConnectDialogLook FlowConnectLook();

// ---- Per-user settings (application "Tavimo Logger", section "Configuration") ----
// The connection keys, "LastFilePath" and "LastFile0".."LastFile3", in the
// order stored.
std::vector<std::pair<std::string, std::string>> FlowUserSettingValues();
// Reads them (absent keys take their defaults) and sets gPhoneNumber.
void LoadFlowUserSettings();
// Writes them in one write; false when that failed, with the reason in
// *reason when given.
bool SaveFlowUserSettings(std::string* reason = nullptr);

// ---- History export ----
// The default name of an export made at that time: 2026-12-10-0905.csv.
std::string HistoryFileName(int year, int month, int day, int hour, int minute);
// What line 1 of an export carries after the time: nothing without a flow
// mode, else ",Offset=" and the offset caption of the flow-mode frame, then
// the method: ",Mannings,Roughness=...,Slope=...,Diameter=..." or
// ",Flume=", ",Weir=", ",Table=" and the device name.
std::string ExportFlowParameters();

} // namespace flow
