/*
 * Moves a logger's client record to and from the module-level settings variables, and decodes a
 * settings image into a record. The two copy functions mirror each other field by field and leave
 * the samples and the flow table alone. DecodeSettings lets the shared general decoder work on the
 * globals. A SettingsSnapshot saves them, the record is copied in, decoded and copied back, and
 * the snapshot restores the globals when its block ends, even on an early return. The flow block
 * is then decoded straight into the record.
 */
#include "access/core/ClientRecord.h"

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowImage.h"
#include "builds/flow/FlowState.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace multi {

flow::FlowSettings ErasedFlowDefaults() {
    flow::FlowSettings s = flow::FlowDefaults();
    s.FlowMode = flow::kNoFlow;
    return s;
}

// Samples, SampleCount and Device.Table are not copied; of the device, only its equation and name
// are.
void CopyRecordToSettings(const ClientRecord& r) {
    gFirmwareVersion = r.FirmwareVersion;
    gSODSupported = r.SODSupported;
    ::NumAnalogChannels = r.NumAnalogChannels;
    ::NumDigitalChannels = r.NumDigitalChannels;
    ::LoggerName = r.LoggerName;
    gLoggerClock = r.LoggerClock;
    ::SampleInterval = r.SampleInterval;
    ::AnalogEnable = r.AnalogEnable;
    ::DigitalEnable = r.DigitalEnable;
    ::DataWrapAroundFlag = r.DataWrapAroundFlag;
    ::FixedBaudRate = r.FixedBaudRate;
    ::SensorWarmupTime = r.SensorWarmupTime;
    ::EngUnits = r.EngUnits;
    ::AlarmSec = r.AlarmSec;
    ::AlarmMin = r.AlarmMin;
    ::AlarmHour = r.AlarmHour;
    ::AlarmEnable = r.AlarmEnable;
    ::LoggingStyle = r.LoggingStyle;
    ::Deadband = r.Deadband;
    ::EnableSOD = r.EnableSOD;
    ::DecPlaces = r.DecPlaces;
    ::RawScaleLower = r.RawScaleLower;
    ::RawScaleUpper = r.RawScaleUpper;
    ::PulseUnit = r.PulseUnit;
    ::LowerLimit = r.LowerLimit;
    ::UpperLimit = r.UpperLimit;
    ::DisplayTop = r.DisplayTop;
    ::DisplayBottom = r.DisplayBottom;
    gRecordCount = r.RecordCount;
    gLoggerStatus = r.StatusWord;
    gLoggingState = r.LoggingState;
    flow::FlowDecimals = r.FlowDecimals;
    flow::VelocityDecimals = r.VelocityDecimals;
    flow::gFlowSettings = r.Flow;
    flow::gSelectedDevice.Equation = r.Device.Equation;
    flow::gSelectedDevice.DeviceName = r.Device.DeviceName;
}

// Must list the same fields as CopyRecordToSettings. SettingsSnapshot relies on the pair to put
// back every global it saved, so a field missing from either side would stay changed after
// DecodeSettings.
void CopySettingsToRecord(ClientRecord& r) {
    // The cast keeps only the low eight bits of gFirmwareVersion.
    r.FirmwareVersion = static_cast<uint8_t>(gFirmwareVersion);
    r.SODSupported = gSODSupported;
    r.NumAnalogChannels = ::NumAnalogChannels;
    r.NumDigitalChannels = ::NumDigitalChannels;
    r.LoggerName = ::LoggerName;
    r.LoggerClock = gLoggerClock;
    r.SampleInterval = ::SampleInterval;
    r.AnalogEnable = ::AnalogEnable;
    r.DigitalEnable = ::DigitalEnable;
    r.DataWrapAroundFlag = ::DataWrapAroundFlag;
    r.FixedBaudRate = ::FixedBaudRate;
    r.SensorWarmupTime = ::SensorWarmupTime;
    r.EngUnits = ::EngUnits;
    r.AlarmSec = ::AlarmSec;
    r.AlarmMin = ::AlarmMin;
    r.AlarmHour = ::AlarmHour;
    r.AlarmEnable = ::AlarmEnable;
    r.LoggingStyle = ::LoggingStyle;
    r.Deadband = ::Deadband;
    r.EnableSOD = ::EnableSOD;
    r.DecPlaces = ::DecPlaces;
    r.RawScaleLower = ::RawScaleLower;
    r.RawScaleUpper = ::RawScaleUpper;
    r.PulseUnit = ::PulseUnit;
    r.LowerLimit = ::LowerLimit;
    r.UpperLimit = ::UpperLimit;
    r.DisplayTop = ::DisplayTop;
    r.DisplayBottom = ::DisplayBottom;
    r.RecordCount = gRecordCount;
    r.StatusWord = gLoggerStatus;
    r.LoggingState = gLoggingState;
    r.FlowDecimals = flow::FlowDecimals;
    r.VelocityDecimals = flow::VelocityDecimals;
    r.Flow = flow::gFlowSettings;
    r.Device.Equation = flow::gSelectedDevice.Equation;
    r.Device.DeviceName = flow::gSelectedDevice.DeviceName;
}

namespace {

// Keeps the module-level variables as they are while a record borrows them.
class SettingsSnapshot {
public:
    // The constructor saves the globals into saved_, and the destructor writes them back, on every
    // path out of the enclosing block.
    SettingsSnapshot() { CopySettingsToRecord(saved_); }
    ~SettingsSnapshot() { CopyRecordToSettings(saved_); }
    SettingsSnapshot(const SettingsSnapshot&) = delete;
    SettingsSnapshot& operator=(const SettingsSnapshot&) = delete;

private:
    // Only the fields the two copy functions handle take part in the save and restore.
    ClientRecord saved_;
};

} // namespace

bool DecodeSettings(std::span<const uint8_t> image, ClientRecord& record) {
    {
        // The general decoder works on the module-level variables: it gets
        // the record's (so that the channel counts, the sample-on-demand
        // flag and every field it does not reach are the record's), and the
        // record takes them back.
        SettingsSnapshot keep;
        CopyRecordToSettings(record);
        const bool general =
            DecodeGeneralSettings(image.first(std::min<size_t>(image.size(), kGeneralImageSize)), &flow::ReadFlowImageText);
        CopySettingsToRecord(record);
        // Returning here still runs the snapshot's destructor, so the globals are restored on
        // failure as well.
        if (!general) return false;
    }
    // An image that ends at or before the flow block leaves record.Flow and the flow table as they
    // were, and the call still succeeds.
    if (image.size() <= static_cast<size_t>(flow::kFlowBlockOffset)) return true;
    // ErasedFlowDefaults() is passed in for the case of an erased block. That result also clears
    // the record's flow table.
    switch (flow::DecodeFlowBlock(image, record.Flow, ErasedFlowDefaults())) {
    case flow::FlowBlockRead::Decoded: return true;
    case flow::FlowBlockRead::Erased:
        record.Device.Table.Clear();
        return true;
    case flow::FlowBlockRead::Short: break;
    }
    // Short: the general part is already in the record, yet the read reports failure.
    return false;
}

} // namespace multi
