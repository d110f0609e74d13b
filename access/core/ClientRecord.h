#pragma once
// The client record: everything the multi-logger program knows about one
// remote logger, held by that logger's client window. The logger commands
// of the program read into a record passed to them; the code shared with
// the logger application (setup editor, history download and export) works
// on the module-level settings variables instead, so a window copies its
// record into them before such code runs (CopyRecordToSettings). Nothing
// copies them back: the logger is read again instead.
//
// A new record is all zero: numbers 0, texts empty, no samples, no flow
// table; its flow settings are those of a logger without flow calculation.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "builds/flow/FlowCompute.h"
#include "builds/flow/FlowFiles.h"
#include "logger/Main.h"

namespace multi {

struct ClientRecord {
    // Identity (command 0F).
    uint8_t FirmwareVersion = 0;
    bool SODSupported = false;
    uint8_t NumAnalogChannels = 0;
    uint8_t NumDigitalChannels = 0;

    // General settings, named after the setup-file keys.
    std::string LoggerName;
    std::string LoggerClock; // the last clock read; the display puts the newest sample's time here
    std::string SampleInterval;
    std::array<uint8_t, 8> AnalogEnable{};
    std::array<uint8_t, 2> DigitalEnable{};
    uint8_t DataWrapAroundFlag = 0;
    uint8_t FixedBaudRate = 0;
    uint8_t SensorWarmupTime = 0;
    std::array<std::string, 10> EngUnits{};
    std::array<int, 2> AlarmSec{};
    std::array<int, 2> AlarmMin{};
    std::array<int, 2> AlarmHour{};
    std::array<uint8_t, 2> AlarmEnable{};
    uint8_t LoggingStyle = 0;
    int Deadband = 0;
    uint8_t EnableSOD = 0;
    std::array<uint8_t, 10> DecPlaces{};
    std::array<int, 8> RawScaleLower{};
    std::array<int, 8> RawScaleUpper{};
    std::array<double, 2> PulseUnit{};
    std::array<double, 8> LowerLimit{};
    std::array<double, 8> UpperLimit{};
    std::array<double, 8> DisplayTop{};
    std::array<double, 8> DisplayBottom{};

    // The four most recent live samples, newest first.
    std::array<DataPoint, 4> Samples{};
    int SampleCount = 0;

    // Status (command 0C).
    long RecordCount = 0;
    long StatusWord = 0;
    std::string LoggingState;

    // Flow: decimals of the flow displays, the flow settings, and the
    // selected flume or weir with this logger's flow table.
    int FlowDecimals = 0;
    int VelocityDecimals = 0;
    flow::FlowSettings Flow = NoFlowSettings();
    flow::SelectedDevice Device;

    bool operator==(const ClientRecord&) const = default;

    // The flow settings of a new record: every field 0 or empty.
    static flow::FlowSettings NoFlowSettings() {
        flow::FlowSettings s;
        s.FlowMode = 0;
        s.ManningsN = s.ManningsS = s.ManningsD = 0;
        s.ManningsSType = s.ManningsDType = s.LevelOffsetType = 0;
        s.FlowTop = s.VelTop = 0;
        return s;
    }
};

// The flow defaults of a logger whose flow block is erased: those of the
// flow build, but without flow calculation (FlowMode 0).
flow::FlowSettings ErasedFlowDefaults();

// The record's settings, identity, status, flow settings and selected device
// (not its samples or flow table) into the module-level variables of the
// same names, and back.
void CopyRecordToSettings(const ClientRecord& record);
void CopySettingsToRecord(ClientRecord& record);

// A settings image into the record: the general part (image bytes 0..289,
// read below the record's channel counts, EnableSOD only when the record's
// logger supports sample on demand) and, when the image holds them, the
// flow block's bytes 290..457; an erased flow block gives
// ErasedFlowDefaults and an empty flow table. False when the image ends
// before a field of the general part (the fields before it are decoded).
// The module-level variables are left as they were.
bool DecodeSettings(std::span<const uint8_t> image, ClientRecord& record);

} // namespace multi
