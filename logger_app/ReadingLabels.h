#pragma once
// The readings texts on a main window: copies gReadingsDisplay into the
// labels of the meter columns, the pulse channels, the alarms, the sample
// interval and the warm-up, each set only when it changes. The logger
// application's and the flow build's main windows have these controls by
// the same names; each adds what its own layout shows besides.
#include <cstddef>

#include "logger/LiveReadings.h"
#include "logger/windows/ControlText.h"

namespace windowparts {

template <class Window>
void CopyReadingLabels(Window& w) {
    const ReadingsDisplay& d = gReadingsDisplay;
    for (std::size_t k = 0; k < w.lblValue.size(); ++k) {
        if (!w.lblValue[k]) continue;
        SetTextIfDiffers(w.lblValue[k], d.Value[k]);
        SetTextIfDiffers(w.lblHistory[k], d.History[k]);
        SetTextIfDiffers(w.lblUnits[k], d.Units[k]);
        SetTextIfDiffers(w.lblMin[k], d.Min[k]);
        SetTextIfDiffers(w.lblMax[k], d.Max[k]);
    }
    SetTextIfDiffers(w.lblPulseValue1, d.PulseValue1);
    SetTextIfDiffers(w.lblPulseValue2, d.PulseValue2);
    w.fraPulse1->setEnabled(d.Pulse1Enabled);
    w.lblPulseValue1->setEnabled(d.Pulse1Enabled);
    w.fraPulse2->setEnabled(d.Pulse2Enabled);
    w.lblPulseValue2->setEnabled(d.Pulse2Enabled);
    for (std::size_t i = 0; i < 2; ++i) {
        SetTextIfDiffers(w.lblAlarm[i], d.Alarm[i]);
        w.lblAlarm[i]->setEnabled(d.AlarmEnabled[i]);
    }
    SetTextIfDiffers(w.lblSampleInterval, d.SampleInterval);
    SetTextIfDiffers(w.lblWarmup, d.Warmup);
}

} // namespace windowparts
