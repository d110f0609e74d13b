#pragma once
// frmCalibrate: the calibration wizard of one analog channel. Four steps, each
// shown modally on the one page: the engineering value of the high point,
// the live raw count at the high point, the engineering value of the low
// point, the live raw count at the low point. On Finish the four texts go
// back to the caller, which puts them into the channel's scaling fields;
// nothing is programmed here.
//
// The setup editor's Calibrate button (frmSetup::cmdCalibrate_Click(Index))
// calls RunCalibrationWizard with the channel's field texts and, when it
// returns texts, writes them into txtHighEU, txtHighRaw, txtLowEU and
// txtLowRaw of that channel:
//
//     CalibrationRequest req{Index, txtHighEU[Index]->text().toStdString(),
//                            txtLowEU[Index]->text().toStdString(),
//                            cmbEU[Index]->currentText().toStdString()};
//     if (auto r = RunCalibrationWizard(this, req)) { /* fields = *r */ }
//
// The window-free part (steps, entry rule, live raw count, the two-point
// line) is logger_app/logic/Calibration.h.
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "logger_app/logic/Calibration.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// How the page looks and speaks. The default: the captions of the program's
// language, the Next caption set at every step, and the program's message
// box (LocalMsgBox). A build with fixed texts gives its own.
struct CalibrationPageStyle {
    // Fixed captions in place of the language's.
    bool fixedCaptions = false;
    QString back, next, cancel;          // as the page opens
    std::array<QString, 4> nextOnStep;   // Next's caption when step 1..4 opens; empty leaves it
    // A Help button without an action.
    bool helpButton = false;
    // The box of a refused entry; empty: LocalMsgBox.
    std::function<long(const std::string& prompt, long style, const std::string& title)> messageBox;
};

// What the caller gives the wizard for one channel.
struct CalibrationRequest {
    int channel = 0;    // analog channel 0..7
    std::string highEU; // the text of txtHighEU(channel)
    std::string lowEU;  // the text of txtLowEU(channel)
    std::string units;  // the channel's units text (cmbEU(channel)), trimmed for the caption
};

// Runs the wizard for one channel. Does nothing (nullopt, no message) while
// gBusy or gSampleContinuously is set or no logger is connected; otherwise
// holds gBusy for the whole run and clears it at the end. Returns the four
// texts when the operator pressed Finish, nullopt for any other end (Cancel,
// Esc, the close box).
std::optional<calibrate::CalibrationTexts> RunCalibrationWizard(QWidget* parent, const CalibrationRequest& request);
// The same on a page of the given style.
std::optional<calibrate::CalibrationTexts> RunCalibrationWizard(QWidget* parent, const CalibrationRequest& request,
                                                                const CalibrationPageStyle& style);

// The wizard page. RunCalibrationWizard creates it for one run and shows it
// once per step; tests reach it through SetCalibrationPageHook.
class frmCalibrate : public QDialog {
    Q_OBJECT
public:
    explicit frmCalibrate(QWidget* parent = nullptr);
    ~frmCalibrate() override;

    // The page's public state, set and read by the driver.
    calibrate::Mode Mode() const { return wizard_.CurrentMode(); }
    int Channel() const { return wizard_.Channel(); }
    // The button that closed the page: "Next", "Back" or "Cancel".
    QString Result() const;
    // The phase of the live raw count: 0 trigger a sample, 1..3 read it.
    static int TState();

    QLabel* lblCalibrate;     // the step's prompt
    QLineEdit* txtCalibrate;  // the value of the step
    QLabel* lblStatus;        // why no live reading arrives ("" while they do)
    QPushButton* cmdBack;
    QPushButton* cmdNext;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp = nullptr; // only with a style that asks for it; no action
    QTimer* Timer1;           // the live raw count, every 250 ms (2.5 ticks)

    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void Timer1_Timer();
    // The entry rule of the field; false (after its message) when refused.
    bool txtCalibrate_Validate();

signals:
    // A step is shown (after its texts are on the page).
    void stepShown(int mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override; // the close box: as Cancel
    void reject() override;                   // Esc: as Cancel

private:
    friend std::optional<calibrate::CalibrationTexts> RunCalibrationWizard(QWidget*, const CalibrationRequest&,
                                                                           const CalibrationPageStyle&);
    void ApplyLanguage();
    void ApplyStyle(const CalibrationPageStyle& style);
    // Shows the wizard's current step and runs it modally; returns when a
    // button (or the close box) has closed it.
    void ShowStep();
    void CloseStep(calibrate::Button button);
    void Refuse(calibrate::Refusal r);
    void ShowStatus();

    calibrate::Wizard wizard_;
    calibrate::LinkSampleExchange linkExchange_; // the live raw count's exchanges
    CalibrationPageStyle style_;
    bool stepOpen_ = false; // a step is shown and no button has closed it
    bool inRule_ = false;   // the field's rule (or Next) runs
};

// Tests: called with the page every time a run creates it, before its first
// step is shown (nullptr-able; empty to remove).
void SetCalibrationPageHook(std::function<void(frmCalibrate&)> hook);
