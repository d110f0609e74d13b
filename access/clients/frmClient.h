#pragma once
// frmClient: the window of one remote logger (one per open address-book
// entry), a child window of the multi-logger program's main window. It keeps
// everything the program knows about its logger in its ClientRecord and
// shows it in one of five layouts: Small, Medium, Wide, Meter (bar graphs)
// and Flow (bar graphs with flow and velocity beside the flow-mode frame).
//
// The main window drives it through multi::ClientWindow
// (access/core/ClientWindows.h): it creates it with NewClientWindow,
// shows Widget() as an MDI sub-window that is deleted when it closes, keeps
// Active, and routes the radio to the logger before calling a procedure
// that talks to it.
//
// Closing: the window frees its slot and its entry as it closes
// (ClientWindowUnloaded); the object itself goes when control is back in the
// event loop that the close came from (the sub-window's deferred deletion),
// so a command that holds the window across a wait keeps a live window.
// Close the sub-window rather than deleting the widget while a command may
// hold it.
#include <QWidget>
#include <array>
#include <string>

#include "access/clients/ClientDisplay.h"
#include "access/core/ClientRecord.h"
#include "access/core/ClientWindows.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace multi {

class BarColumn;

class frmClient : public QWidget, public ClientWindow {
    Q_OBJECT
public:
    // Form_Load: the bar columns, the Medium layout.
    explicit frmClient(QWidget* parent = nullptr);
    ~frmClient() override;

    // ---- ClientWindow ----
    void ResetDisplay() override;
    bool GetStatus() override;
    long NumSamples() override;
    void ClientSetSharedState() override;
    void ClientGetSharedState() override;
    void ClientSetNumChannels() override;
    bool GetTime() override;
    bool ResetPulseAccs() override;
    bool GetSettings() override;
    void SetDP() override;
    double CalculateFlow(double level, double& velocity) override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    std::string LoggerTimeText() const override;
    QWidget* Widget() override { return this; }

    // ---- Flow ----
    // The record's flow and velocity decimals (after every settings read).
    void CalculateFlowVelPrecision();
    // The flow-mode frame: shown in the Flow mode only, filled from the
    // record once the settings are valid.
    void UpdateFlowModeDisplay();

    // ---- Display-mode buttons ----
    void cmdSmall_Click();
    void cmdMedium_Click();
    void cmdWide_Click();
    void cmdMeter_Click();
    void cmdFlow_Click();

    // The right-click menu: makes this the only active client window, then
    // asks the main window for the client menu.
    void ShowClientMenu();
    // Gives the window the focus and lets pending events run (at most 32
    // passes) until it is the only client window whose Active is set.
    bool MakeActive();

    // The bar timer (every 100 ms); public so that tests can step it.
    void Timer1_Timer();

    const ClientRecord& Record() const { return record_; }
    ClientRecord& Record() { return record_; }
    const ClientView& View() const { return view_; }
    // Where the bars lie (twips of the window).
    const BarGeometry& Bars() const { return bars_; }

    // ---- Controls (object names as in the window design) ----
    QPushButton* cmdSmall = nullptr;
    QPushButton* cmdMedium = nullptr;
    QPushButton* cmdWide = nullptr;
    QPushButton* cmdMeter = nullptr;
    QPushButton* cmdFlow = nullptr;
    // The area below the row of mode buttons in which every layout places
    // its controls (its Tops and Lefts are measured from this area's corner).
    QWidget* pctDisplay = nullptr;
    std::array<QLabel*, 10> lblData{};
    std::array<QLabel*, 10> lblData2{};
    QGroupBox* fraLoggerName = nullptr;
    QGroupBox* fraLoggerTime = nullptr;
    QGroupBox* fraSampleInterval = nullptr;
    QGroupBox* fraWarmupTime = nullptr;
    QGroupBox* fraLoggingState = nullptr;
    QGroupBox* fraRecords = nullptr;
    QGroupBox* fraAlarm1 = nullptr;
    QGroupBox* fraAlarm2 = nullptr;
    QLabel* lblLoggerName = nullptr;
    QLabel* lblLoggerTime = nullptr;
    QLabel* lblSampleInterval = nullptr;
    QLabel* lblWarmup = nullptr;
    QLabel* lblLoggingState = nullptr;
    QLabel* lblRecords = nullptr;
    std::array<QLabel*, 2> lblAlarm{};
    QLabel* lblLoggerName2 = nullptr;
    QLabel* lblRecords2 = nullptr;
    QLabel* lblLoggerTime2 = nullptr;
    QLabel* lblLoggerTime3 = nullptr;
    QLabel* lblSampleInterval2 = nullptr;
    QLabel* lblSampleInterval3 = nullptr;
    QLabel* lblWarmup2 = nullptr;
    QLabel* lblWarmup3 = nullptr;
    QLabel* lblLoggingState2 = nullptr;
    QLabel* lblLoggingState3 = nullptr;
    std::array<QLabel*, 2> lblPulse2{};
    std::array<QLabel*, 2> lblPulse3{};
    std::array<QLabel*, 2> lblAlarm2{};
    std::array<QLabel*, 2> lblAlarm3{};
    std::array<QGroupBox*, 8> fraMeter{};
    std::array<BarColumn*, 8> fraColumn{};
    std::array<QLabel*, 8> lblMax{};
    std::array<QLabel*, 8> lblMin{};
    std::array<QLabel*, 8> lblUnits{};
    std::array<QLabel*, 8> lblValue{};
    std::array<QLabel*, 8> lblHistory{};
    QGroupBox* fraFlowMode = nullptr;
    QLabel* lblFlowMode = nullptr;
    QLabel* lblFlowMode2 = nullptr;
    QLabel* lblFWT = nullptr;
    QLabel* lblFWT2 = nullptr;
    QLabel* lblOffset = nullptr;
    QLabel* lblOffset2 = nullptr;
    QLabel* lblPipeDiameter = nullptr;
    QLabel* lblPipeDiameter2 = nullptr;
    QLabel* lblSlope = nullptr;
    QLabel* lblSlope2 = nullptr;
    QLabel* lblRoughness = nullptr;
    QLabel* lblRoughness2 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void Form_Load();
    void Form_Unload();
    void ArrangeDisplay();
    void ShowDataPoints();
    void CheckFlowMode();
    void SetMode(int mode);
    // The labels and the bar inside each bar frame, the rows of the flow
    // frame, the value of each information frame: below the frame's
    // caption, each as tall as its text in the window's font.
    void PlaceColumnContents();
    void PlaceFlowFrameContents();
    void PlaceInfoFrameValues();
    // Copies the view's captions into the labels.
    void ApplyView();
    // Places the mode buttons in rows no wider than width (pixels).
    void PlaceButtons(int width);
    // Gives the window its mode's size; the size of the layouts' area.
    QSize ResizeForMode();
    std::array<QPushButton*, 5> ModeButtons() const;
    // Where the mode buttons stand, and the height of their rows with the
    // margin below them (pixels): the layouts' area starts there.
    QRect ButtonRows() const;
    int ButtonRowHeight() const;
    bool Minimized() const;

    ClientRecord record_;
    ClientView view_;
    BarGeometry bars_;
    bool arranging_ = false;
    bool unloaded_ = false;
};

} // namespace multi
