#include "logger_app/frmSetup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <cmath>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/Cp1252Validator.h"
#include "logger/windows/FieldRules.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/QtText.h"
#include "logger/windows/Twips.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmCalibrate.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupFile.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/Cp1252.h"
#include "platform/Help.h"
#include "platform/SafeFile.h"
#include "platform/Ticks.h"

using setup::RuleResult;

namespace {

// The window is designed in twips.
using windowparts::Px;
using windowparts::PxRect;

// ---- Window design (twips) ----
constexpr int kWindowWidth = 10350;
constexpr int kClientWidth = kWindowWidth - 60;
constexpr int kClientHeight = 6600;
constexpr int kTabLeft = 50;
constexpr int kTabTop = 100;
constexpr int kTabWidth = kWindowWidth - 150;
constexpr int kTabHeight = 5452;
constexpr int kTabRowHeight = 300;
constexpr int kButtonTop = 5760;
constexpr int kButtonWidth = 2052;
constexpr int kButtonHeight = 492;
constexpr int kControlHeight = 330;

// Analog columns.
constexpr int kColumnLeft = 1680;
constexpr int kColumnTop = 200;
constexpr int kColumnWidth = 1092;
constexpr int kColumnHeight = 4650;
constexpr int kColumnSpacing = 1040;
constexpr int kColumnInner = 60;
// Rows inside a column: enable, units, high EU, low EU, high raw, low raw,
// display top, display bottom, decimal places, calibrate.
constexpr int kRowTop[10] = {300, 720, 1140, 1560, 1980, 2400, 2820, 3240, 3660, 4080};

// General frame.
constexpr int kPeriodicLeft = 240;
constexpr int kExceptionLeft = 2280;

using windowparts::Fill;
using windowparts::Indexed;
using windowparts::MakeCheck;
using windowparts::MakeList;
using windowparts::MakeText;
using windowparts::MakeTextLabel;
using windowparts::Select;
using windowparts::Typing;

// String-table texts keep CR LF; the widget shows "\n".
QString TableText(long id) { return WidgetText(GetString(id)); }

// The entries "0" to "last".
std::vector<std::string> NumberTexts(int last) {
    std::vector<std::string> texts;
    for (int n = 0; n <= last; ++n) texts.push_back(std::to_string(n));
    return texts;
}

} // namespace

// ---- Construction ----

frmSetup::frmSetup(SetupEditorBuild build, QWidget* parent)
    : QDialog(parent), build_(std::move(build)), session_(setup::SetupSession::Hooks{}) {
    setObjectName(QStringLiteral("frmSetup"));
    setModal(true);
    setup::SetupSession::Hooks hooks;
    hooks.controlsToSettings = [this] { return ControlsToSettings(); };
    hooks.settingsToControls = [this] { SettingsToControls(); };
    hooks.ask = [this](const std::string& prompt, long style, const std::string& title) {
        return Message(prompt, style, title);
    };
    hooks.saveSetupFile = [this] { return SaveSetupFile(); };
    hooks.checkBeforeProgram = [this] { return !tab_ || tab_->CheckBeforeProgram(); };
    hooks.hourglass = [this](bool on) {
        if (on) setCursor(Qt::WaitCursor);
        else unsetCursor();
    };
    hooks.backEnabled = [this](bool on) { cmdCancel->setEnabled(on); };
    hooks.focusBack = [this] { cmdCancel->setFocus(Qt::OtherFocusReason); };
    session_ = setup::SetupSession(std::move(hooks));
    // A closed editor runs no rule left queued.
    fieldRules_.SetQueuedRunAllowed([this] { return !closed_; });
    BuildWindow();
    Form_Load();
}

frmSetup::~frmSetup() {
    if (Timer1) Timer1->stop();
}

void frmSetup::BuildWindow() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    box->setMenuBar(menuBar);
    BuildMenus();

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Px(kClientWidth), Px(kClientHeight));
    box->addWidget(client);
    // A fixed size of its own: no size hints for the window system to follow.
    box->setSizeConstraint(QLayout::SetNoConstraint);
    setWindowTitle(QStringLiteral("Tavimo Logger Setup"));

    // The tab strip: a page body with the tabs on top of it.
    auto* body = new QFrame(client);
    body->setObjectName(QStringLiteral("TabStripBody"));
    body->setFrameShape(QFrame::StyledPanel);
    body->setGeometry(PxRect(kTabLeft, kTabTop + kTabRowHeight - 30, kTabWidth, kTabHeight - kTabRowHeight + 30));
    TabStrip = new QTabBar(client);
    TabStrip->setObjectName(QStringLiteral("TabStrip"));
    TabStrip->setGeometry(PxRect(kTabLeft, kTabTop, kTabWidth, kTabRowHeight));
    TabStrip->setDrawBase(false);
    TabStrip->setExpanding(false);
    for (const char* key : {"Analog", "Digital", "General"}) {
        const int t = TabStrip->addTab(QString::fromLatin1(key));
        TabStrip->setTabData(t, QString::fromLatin1(key));
    }
    TabStrip->setTabText(0, QStringLiteral("Analog Channels"));
    TabStrip->setTabText(1, QStringLiteral("Digital Channels"));

    const QRect page = PxRect(kTabLeft + 50, kTabTop + 300, kTabWidth - 100, kTabHeight - 450);
    for (int f = 0; f < 3; ++f) {
        auto* frame = new QWidget(client);
        frame->setObjectName(Indexed("Frames", f));
        frame->setGeometry(page);
        frame->hide();
        frame->setProperty(fittext::kPage, true);
        Frames[static_cast<size_t>(f)] = frame;
    }
    BuildAnalogFrame(Frames[0]);
    BuildDigitalFrame(Frames[1]);
    BuildGeneralFrame(Frames[2]);
    if (build_.makeTab) {
        tab_ = build_.makeTab(*this, client);
        if (tab_) {
            QWidget* frame = tab_->Frame();
            frame->setObjectName(Indexed("Frames", 3));
            frame->setGeometry(page);
            frame->hide();
            frame->setProperty(fittext::kPage, true);
            Frames[3] = frame;
            const int t = TabStrip->addTab(tab_->Caption());
            TabStrip->setTabData(t, tab_->Caption());
        }
    }
    connect(TabStrip, &QTabBar::currentChanged, this, [this](int) { TabStrip_Click(); });

    cmdOK = new QPushButton(QStringLiteral("Program Settings"), client);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(PxRect(2880, kButtonTop, kButtonWidth, kButtonHeight));
    cmdOK->setToolTip(QStringLiteral("Write setup values to logger flash memory"));
    cmdCancel = new QPushButton(QStringLiteral("Back to Main Window"), client);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(PxRect(5280, kButtonTop, kButtonWidth, kButtonHeight));
    // Enter in a field presses no button.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmSetup::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetup::cmdCancel_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &frmSetup::Timer1_Timer);

    AddRules();
    resize(box->sizeHint());
    // Every text keeps room in the font and language in use.
    fittext::KeepTextsWhole(client);
}

void frmSetup::BuildMenus() {
    auto add = [this](QMenu* menu, QAction*& a, const char* name, const char* caption, auto handler) {
        a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
    };
    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, mnuSave, "mnuSave", "&Save Setup File", &frmSetup::mnuSave_Click);
    add(mnuFile, mnuLoad, "mnuLoad", "&Load Setup File", &frmSetup::mnuLoad_Click);
    mnuFile->addSeparator();
    for (int i = 0; i < 4; ++i) {
        QAction*& a = mnuHist[static_cast<size_t>(i)];
        a = mnuFile->addAction(QStringLiteral("&%1 ").arg(i + 1));
        a->setObjectName(Indexed("mnuHist", i));
        connect(a, &QAction::triggered, this, [this, i] { mnuHist_Click(i); });
    }
    mnuFile->addSeparator();
    add(mnuFile, mnuExit, "mnuExit", "E&xit", &frmSetup::cmdCancel_Click);

    mnuAction = menuBar->addMenu(QStringLiteral("&Action"));
    mnuAction->setObjectName(QStringLiteral("mnuAction"));
    add(mnuAction, mnuDownload, "mnuDownload", "&Program Settings", &frmSetup::cmdOK_Click);
    add(mnuAction, mnuInitialize, "mnuInitialize", "&Initialize to Default Values", &frmSetup::mnuInitialize_Click);

    mnuHelp = menuBar->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    add(mnuHelp, mnuLaunchHelp, "mnuLaunchHelp", "&Help", &frmSetup::mnuLaunchHelp_Click);
    if (build_.oxygenHelp)
        add(mnuHelp, mnuLaunchDOHelp, "mnuLaunchDOHelp", "&Dissolved Oxygen Sensor Help",
            &frmSetup::mnuLaunchDOHelp_Click);
    add(mnuHelp, mnuAbout, "mnuAbout", "&About", &frmSetup::mnuAbout_Click);
}

void frmSetup::BuildAnalogFrame(QWidget* frame) {
    // Row labels left of column 0: Label1..Label5, Label10, Label11, Label6.
    const int rows[] = {1, 2, 3, 4, 5, 10, 11, 6};
    for (int r = 0; r < 8; ++r) {
        const int n = rows[r];
        Label[static_cast<size_t>(n)] = MakeTextLabel(frame, QStringLiteral("Label%1").arg(n), "",
                                                  PxRect(60, kColumnTop + kRowTop[r + 1], kColumnLeft - 120, kControlHeight));
    }
    for (int i = 0; i < 8; ++i) {
        auto* column = new QGroupBox(QString::number(i + 1), frame);
        column->setObjectName(Indexed("fraSetup", i));
        column->setGeometry(PxRect(kColumnLeft + kColumnSpacing * i, kColumnTop, kColumnWidth, kColumnHeight));
        fraSetup[static_cast<size_t>(i)] = column;
    }
    BuildColumnControls(0);
}

void frmSetup::BuildColumnControls(int i) {
    const size_t k = static_cast<size_t>(i);
    QGroupBox* column = fraSetup[k];
    const int w = kColumnWidth - 2 * kColumnInner;
    auto row = [&](int r) { return PxRect(kColumnInner, kRowTop[r], w, kControlHeight); };
    chkEnable[k] = MakeCheck(column, Indexed("chkEnable", i), row(0), nullptr,
                             "Selects if channel is included in display and history ");
    cmbEU[k] = MakeList(column, Indexed("cmbEU", i), row(1), Typing::Allowed,
                         "Name of measurement engineering units (9 characters max)");
    cmbEU[k]->setValidator(new Cp1252Validator(cmbEU[k]));
    txtHighEU[k] = MakeText(column, Indexed("txtHighEU", i), row(2),
                            "Floating point value of upper calibration point expressed in engineering units");
    txtLowEU[k] = MakeText(column, Indexed("txtLowEU", i), row(3),
                           "Floating point value of lower calibration point expressed in engineering units");
    txtHighRaw[k] = MakeText(column, Indexed("txtHighRaw", i), row(4),
                             "Integer value of upper calibration point ( 0-65535)");
    txtLowRaw[k] = MakeText(column, Indexed("txtLowRaw", i), row(5),
                            "Integer value of lower calibration point (0-65535)");
    txtTop[k] = MakeText(column, Indexed("txtTop", i), row(6), "Floating point value of top of display meter");
    txtBottom[k] = MakeText(column, Indexed("txtBottom", i), row(7), "Floating point value of bottom of display meter");
    // A value read from a logger shows whole, however many digits it has.
    for (QLineEdit* t : {txtHighEU[k], txtLowEU[k], txtTop[k], txtBottom[k]})
        fittext::BoxShows(t, WidestDecimal24Texts());
    cmbPrecision[k] = MakeList(column, Indexed("cmbPrecision", i), row(8), Typing::Allowed,
                                "Number of digits to display after decimal point ");
    cmdCalibrate[k] = new QPushButton(QStringLiteral("Calibrate"), column);
    cmdCalibrate[k]->setObjectName(Indexed("cmdCalibrate", i));
    cmdCalibrate[k]->setGeometry(PxRect(kColumnInner, kRowTop[9], w, 420));
    cmdCalibrate[k]->setToolTip(QStringLiteral("Run dialog that assists setting calibration points"));
    cmdCalibrate[k]->setAutoDefault(false);
    connect(cmdCalibrate[k], &QPushButton::clicked, this, [this, i] { cmdCalibrate_Click(i); });
    // Copies of column 0 take the captions that the language gave it.
    if (i > 0) {
        chkEnable[k]->setText(chkEnable[0]->text());
        cmdCalibrate[k]->setText(cmdCalibrate[0]->text());
        // Each at the place element 0 has in column 0 now (the room its
        // texts and values made there), so that column i needs what column
        // 0 needs and no more.
        const std::pair<QWidget*, QWidget*> copies[] = {
            {chkEnable[k], chkEnable[0]}, {cmbEU[k], cmbEU[0]},       {txtHighEU[k], txtHighEU[0]},
            {txtLowEU[k], txtLowEU[0]},   {txtHighRaw[k], txtHighRaw[0]}, {txtLowRaw[k], txtLowRaw[0]},
            {txtTop[k], txtTop[0]},       {txtBottom[k], txtBottom[0]}, {cmbPrecision[k], cmbPrecision[0]},
            {cmdCalibrate[k], cmdCalibrate[0]}};
        for (const auto& [copy, first] : copies) copy->setGeometry(first->geometry());
    }
}

void frmSetup::BuildDigitalFrame(QWidget* frame) {
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        auto* f = new QGroupBox(QStringLiteral("Pulse Channel"), frame);
        f->setObjectName(Indexed("fraPulse", p));
        f->setGeometry(PxRect(p == 0 ? 750 : 5500, 500, 3900, 3000));
        fraPulse[k] = f;
        chkPulseEnable[k] = MakeCheck(f, Indexed("chkPulseEnable", p), PxRect(240, 300, 3400, kControlHeight), nullptr,
                                      "Selects if pulse channel is included in display and history data");
        lblPulse1[k] = MakeTextLabel(f, Indexed("lblPulse1", p), "", PxRect(240, 720, 3400, 240));
        cmbPulseEU[k] = MakeList(f, Indexed("cmbPulseEU", p), PxRect(240, 960, 2000, kControlHeight), Typing::Allowed,
                                  "Name of measurement units (9 characters max)");
        cmbPulseEU[k]->setValidator(new Cp1252Validator(cmbPulseEU[k]));
        lblPulse2[k] = MakeTextLabel(f, Indexed("lblPulse2", p), "", PxRect(240, 1380, 3400, 240));
        txtPulseUnit[k] = MakeText(f, Indexed("txtPulseUnit", p), PxRect(240, 1620, 2000, kControlHeight),
                                   "Floating point value for each pulse expressed in engineering units");
        fittext::BoxShows(txtPulseUnit[k], WidestDecimal24Texts());
        lblPulse3[k] = MakeTextLabel(f, Indexed("lblPulse3", p), "", PxRect(240, 2040, 3400, 240));
        cmbPulsePrecision[k] = MakeList(f, Indexed("cmbPulsePrecision", p), PxRect(240, 2280, 900, kControlHeight),
                                        Typing::Allowed, "Number of digits to display after decimal point ");
    }
}

void frmSetup::BuildGeneralFrame(QWidget* frame) {
    Label[7] = MakeTextLabel(frame, QStringLiteral("Label7"), "", PxRect(240, 240, 1920, kControlHeight));
    txtName = MakeText(frame, QStringLiteral("txtName"), PxRect(2280, 240, 3600, kControlHeight));
    txtName->setValidator(new Cp1252Validator(txtName));
    Label[8] = MakeTextLabel(frame, QStringLiteral("Label8"), "", PxRect(240, 700, 1920, kControlHeight));
    cmbWarmup = MakeList(frame, QStringLiteral("cmbWarmup"), PxRect(2280, 700, 900, kControlHeight), Typing::Allowed);
    Label[9] = MakeTextLabel(frame, QStringLiteral("Label9"), "", PxRect(3300, 700, 1200, kControlHeight));
    lblBaudRate = MakeTextLabel(frame, QStringLiteral("lblBaudRate"), "", PxRect(6240, 700, 1260, kControlHeight));
    cmbBaud = MakeList(frame, QStringLiteral("cmbBaud"), PxRect(7560, 700, 2400, kControlHeight));
    chkWrap = MakeCheck(frame, QStringLiteral("chkWrap"), PxRect(240, 1140, 5880, kControlHeight));
    chkSOD = MakeCheck(frame, QStringLiteral("chkSOD"), PxRect(6240, 1140, 3600, kControlHeight));

    fraSampling = new QGroupBox(frame);
    fraSampling->setObjectName(QStringLiteral("fraSampling"));
    fraSampling->setGeometry(PxRect(120, 1560, 9840, 1320));
    optPeriodic = new QRadioButton(fraSampling);
    optPeriodic->setObjectName(QStringLiteral("optPeriodic"));
    optPeriodic->setGeometry(PxRect(kPeriodicLeft, 200, 2200, kControlHeight));
    txtSampleInterval = MakeText(fraSampling, QStringLiteral("txtSampleInterval"),
                                 PxRect(kPeriodicLeft + 2280, 200, 1080, kControlHeight));
    cmbSampleInterval = MakeList(fraSampling, QStringLiteral("cmbSampleInterval"),
                                 PxRect(kPeriodicLeft + 3480, 200, 1560, kControlHeight));
    optFastMode = new QRadioButton(fraSampling);
    optFastMode->setObjectName(QStringLiteral("optFastMode"));
    optFastMode->setGeometry(PxRect(kPeriodicLeft, 560, 6000, kControlHeight));
    optLogarithmic = new QRadioButton(fraSampling);
    optLogarithmic->setObjectName(QStringLiteral("optLogarithmic"));
    optLogarithmic->setGeometry(PxRect(kPeriodicLeft, 920, 6000, kControlHeight));

    chkException = MakeCheck(frame, QStringLiteral("chkException"), PxRect(kExceptionLeft, 3000, 3255, kControlHeight));
    txtException = MakeText(frame, QStringLiteral("txtException"), PxRect(kExceptionLeft + 3360, 3000, 1200, kControlHeight));
    lblExceptionUnits = MakeTextLabel(frame, QStringLiteral("lblExceptionUnits"), "",
                                  PxRect(kExceptionLeft + 4920, 3000, 1600, kControlHeight));

    for (int a = 0; a < 2; ++a) {
        const size_t k = static_cast<size_t>(a);
        const int top = 3480 + 480 * a;
        chkAlarm[k] = MakeCheck(frame, Indexed("chkAlarm", a), PxRect(240, top, 4440, kControlHeight));
        lblAlarm[k] = MakeTextLabel(frame, Indexed("lblAlarm", a), "", PxRect(4800, top, 1920, kControlHeight));
        txtAlarm[k] = MakeText(frame, Indexed("txtAlarm", a), PxRect(6840, top, 1200, kControlHeight));
        // An alarm time read from a logger shows whole, erased memory's too.
        fittext::BoxShows(txtAlarm[k], setup::WidestAlarmTexts());
        cmbAlarm[k] = MakeList(frame, Indexed("cmbAlarm", a), PxRect(8160, top, 1080, kControlHeight));
        cmbAlarm[k]->addItem(QStringLiteral("A.M."));
        cmbAlarm[k]->addItem(QStringLiteral("P.M."));
        cmbAlarm[k]->setCurrentIndex(-1);
    }
}

// ---- Field rules ----

long frmSetup::Message(const std::string& prompt, long style, const std::string& title) const {
    if (build_.messageBox) return build_.messageBox(prompt, style, title);
    return LocalMsgBox(prompt, style, title);
}

bool frmSetup::Use24Hour() const { return gUse24Hour && !build_.twelveHourClock; }

bool frmSetup::ApplyRule(QLineEdit* field, const RuleResult& r) {
    if (!r.accepted) {
        if (r.messageId != 0)
            Message(GetString(r.messageId), setup::kFormatErrorStyle, GetString(setup::kFormatErrorTitle));
        return false;
    }
    SetText(field, r.text);
    return true;
}

bool frmSetup::ApplyListRule(QComboBox* field, const RuleResult& r) {
    if (!r.accepted) {
        if (r.messageId != 0)
            Message(GetString(r.messageId), setup::kFormatErrorStyle, GetString(setup::kFormatErrorTitle));
        return false;
    }
    if (r.index >= 0) Select(field, r.index);
    else SetEditText(field, r.text);
    return true;
}

void frmSetup::AddRules() {
    auto text = [this](QLineEdit* t, RuleResult (*rule)(std::string_view)) {
        AddFieldRule(t, [this, t, rule] { return ApplyRule(t, rule(S(t->text()))); });
    };
    auto list = [this](QComboBox* c, RuleResult (*rule)(std::string_view)) {
        AddFieldRule(c, [this, c, rule] { return ApplyListRule(c, rule(S(c->currentText()))); });
    };
    for (QLineEdit* t : txtAlarm)
        AddFieldRule(t, [this, t] { return ApplyRule(t, setup::AlarmRule(S(t->text()), Use24Hour())); });
    text(txtName, &setup::NameRule);
    list(cmbWarmup, &setup::WarmupRule);
    text(txtSampleInterval, &setup::IntervalRule);
    text(txtException, &setup::ExceptionRule);
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        list(cmbPulseEU[k], &setup::UnitsRule);
        text(txtPulseUnit[k], &setup::EngineeringValueRule);
        list(cmbPulsePrecision[k], &setup::PrecisionRule);
    }
}

void frmSetup::AddFieldRule(QWidget* field, std::function<bool()> rule) { fieldRules_.Add(field, std::move(rule)); }

bool frmSetup::eventFilter(QObject* watched, QEvent* event) {
    fieldRules_.Watch(watched, event);
    return QDialog::eventFilter(watched, event);
}

bool frmSetup::CommitField() { return fieldRules_.Commit(); }

// ---- Load ----

void frmSetup::FillUnitsCombo(QComboBox* combo, bool analog) {
    Fill(combo, analog ? setup::AnalogUnitList(build_.oxygenUnits) : setup::PulseUnitList());
}

void frmSetup::ApplyLanguage() {
    const bool german = Language == 7;
    if (Use24Hour())
        for (QComboBox* c : cmbAlarm) c->hide();
    setWindowTitle(TableText(78));
    cmdCancel->setText(TableText(80));
    cmdOK->setText(TableText(79));
    cmdCalibrate[0]->setText(TableText(81));
    TabStrip->setTabText(0, TableText(82));
    TabStrip->setTabText(1, TableText(83));
    TabStrip->setTabText(2, TableText(84));
    chkEnable[0]->setText(TableText(85));
    const std::pair<int, long> labels[] = {{1, 86}, {2, 87}, {3, 88}, {4, 89}, {5, 90}, {10, 91}, {11, 92},
                                           {6, 93}, {7, 123}, {8, 124}, {9, 71}};
    for (const auto& [n, id] : labels) Label[static_cast<size_t>(n)]->setText(TableText(id));
    lblBaudRate->setText(TableText(36));
    chkWrap->setText(TableText(127));
    chkSOD->setText(TableText(128));
    chkAlarm[0]->setText(TableText(129));
    chkAlarm[1]->setText(TableText(130));
    lblAlarm[0]->setText(TableText(131));
    lblAlarm[1]->setText(TableText(132));
    lblExceptionUnits->setText(TableText(133));
    optPeriodic->setText(TableText(134));
    optFastMode->setText(TableText(135));
    optLogarithmic->setText(TableText(136));
    chkException->setText(TableText(137));
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        fraPulse[k]->setTitle(TableText(7));
        chkPulseEnable[k]->setText(TableText(85));
        lblPulse1[k]->setText(TableText(121));
        lblPulse2[k]->setText(TableText(122));
        lblPulse3[k]->setText(TableText(93));
    }

    // The General tab: the German caption of the exception box is longer.
    auto moveX = [](QWidget* w, int twips) { w->move(Px(twips), w->y()); };
    const int periodicLeft = kPeriodicLeft;
    moveX(txtSampleInterval, periodicLeft + 2280);
    const int exceptionText = kExceptionLeft + (german ? 3760 : 3360);
    moveX(txtException, exceptionText);
    chkException->resize(Px(german ? 3652 : 3252), chkException->height());
    moveX(cmbSampleInterval, periodicLeft + 2280 + 1200);
    moveX(lblExceptionUnits, exceptionText + 1560);

    mnuFile->setTitle(german ? QStringLiteral("&Datei") : QStringLiteral("&File"));
    mnuSave->setText(german ? QStringLiteral("Setupdatei &speichern") : QStringLiteral("&Save Setup File"));
    mnuLoad->setText(german ? QStringLiteral("Setupdatei &laden") : QStringLiteral("&Load Setup File"));
    mnuExit->setText(german ? QStringLiteral("&Beenden") : QStringLiteral("E&xit"));
    mnuAction->setTitle(german ? QStringLiteral("&Aktion") : QStringLiteral("&Action"));
    mnuDownload->setText(german ? QStringLiteral("&Logger programmieren") : QStringLiteral("&Program Settings"));
    mnuInitialize->setText(german ? QStringLiteral("Auf Werkseinstellungen &zurücksetzen")
                                  : QStringLiteral("&Initialize to Default Values"));
    mnuHelp->setTitle(german ? QStringLiteral("&Hilfe") : QStringLiteral("&Help"));
    mnuLaunchHelp->setText(german ? QStringLiteral("&Hilfe") : QStringLiteral("&Help"));
    mnuAbout->setText(german ? QStringLiteral("&Info") : QStringLiteral("&About"));
}

void frmSetup::Form_Load() {
    // 1. Captions; a build may name the window itself.
    ApplyLanguage();
    if (!build_.caption.isEmpty()) setWindowTitle(build_.caption);
    // 3. Frames hidden (their captions are empty by design).
    for (QWidget* f : Frames)
        if (f) f->hide();
    // 4. The oxygen help item as the main window shows its own.
    if (mnuLaunchDOHelp) mnuLaunchDOHelp->setVisible(!gDOHelpFile.empty());
    // 5. The tab selected in the design: the first.
    currentTab_ = 0;
    Frames[0]->show();
    // 6. Pulse frames, enabled by the logger's pulse channels.
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        fraPulse[k]->setTitle(fraPulse[k]->title() + (p == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2")));
        const bool on = p < NumDigitalChannels;
        fraPulse[k]->setEnabled(on);
        for (QWidget* w : std::initializer_list<QWidget*>{chkPulseEnable[k], cmbPulseEU[k], txtPulseUnit[k],
                                                         cmbPulsePrecision[k], lblPulse1[k], lblPulse2[k],
                                                         lblPulse3[k]})
            w->setEnabled(on);
    }
    // 7. The window opens on the General tab.
    for (int t = 0; t < TabStrip->count(); ++t)
        if (TabStrip->tabData(t).toString() == QStringLiteral("General")) TabStrip->setCurrentIndex(t);
    // 8. Warm-up list and the units of channel 1.
    Fill(cmbWarmup, NumberTexts(setup::kWarmupItems - 1));
    FillUnitsCombo(cmbEU[0], true);
    Fill(cmbPrecision[0], NumberTexts(setup::kPrecisionItems - 1));
    // Without analog channels (an image file may say so) the tab stays empty.
    fraSetup[0]->setEnabled(NumAnalogChannels >= 1);
    // 9. The other columns: enabled with their controls for the logger's
    // channels, otherwise visible, disabled and empty.
    for (int i = 1; i < 8; ++i) {
        const size_t k = static_cast<size_t>(i);
        fraSetup[k]->setEnabled(false);
        if (i < NumAnalogChannels) {
            fraSetup[k]->setEnabled(true);
            BuildColumnControls(i);
            FillUnitsCombo(cmbEU[k], true);
            Fill(cmbPrecision[k], NumberTexts(setup::kPrecisionItems - 1));
            for (QObject* o : fraSetup[k]->children())
                if (auto* w = qobject_cast<QWidget*>(o)) w->show();
        }
    }
    for (int i = 0; i < 8; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (!chkEnable[k]) continue;
        auto value = [this](QLineEdit* t) {
            AddFieldRule(t, [this, t] { return ApplyRule(t, setup::EngineeringValueRule(S(t->text()))); });
        };
        auto raw = [this](QLineEdit* t) {
            AddFieldRule(t, [this, t] { return ApplyRule(t, setup::RawValueRule(S(t->text()))); });
        };
        AddFieldRule(cmbEU[k], [this, c = cmbEU[k]] { return ApplyListRule(c, setup::UnitsRule(S(c->currentText()))); });
        value(txtHighEU[k]);
        value(txtLowEU[k]);
        value(txtTop[k]);
        value(txtBottom[k]);
        raw(txtHighRaw[k]);
        raw(txtLowRaw[k]);
        AddFieldRule(cmbPrecision[k],
                     [this, c = cmbPrecision[k]] { return ApplyListRule(c, setup::PrecisionRule(S(c->currentText()))); });
    }
    // 10. Pulse lists, empty.
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        FillUnitsCombo(cmbPulseEU[k], false);
        cmbPulseEU[k]->setCurrentIndex(-1);
        cmbPulseEU[k]->setEditText(QString());
        txtPulseUnit[k]->clear();
        Fill(cmbPulsePrecision[k], NumberTexts(setup::kPrecisionItems - 1));
        cmbPulsePrecision[k]->setCurrentIndex(-1);
        cmbPulsePrecision[k]->setEditText(QString());
    }
    // 11. Interval.
    txtSampleInterval->setText(QStringLiteral("1"));
    Fill(cmbSampleInterval, setup::IntervalUnitList());
    // 12. Baud rate.
    cmbBaud->setVisible(gShowBaudRate);
    lblBaudRate->setVisible(gShowBaudRate);
    Fill(cmbBaud, setup::BaudRateList());
    // 13. The build's tab.
    if (tab_) tab_->Load();
    // 14. Sample on demand only where the logger supports it.
    chkSOD->setEnabled(gSODSupported);
    // 15. Both references from the settings as the opener left them.
    session_.Load();
    // 16. The entries; the editor's own logger commands may run from now on.
    SettingsToControls();
    SetupFileName.clear();
    Timer1_Timer();
    Timer1->start();
    gBusy = false;
}

// ---- Entries ----

setup::SetupEntries frmSetup::ReadEntries() const {
    setup::SetupEntries e;
    e.name = S(txtName->text());
    e.warmup = cmbWarmup->currentIndex();
    for (int a = 0; a < 2; ++a) {
        const size_t k = static_cast<size_t>(a);
        e.alarm[k].enable = chkAlarm[k]->isChecked();
        e.alarm[k].time = S(txtAlarm[k]->text());
        e.alarm[k].amPm = cmbAlarm[k]->currentIndex();
    }
    e.exception = chkException->isChecked();
    e.mode = optFastMode->isChecked()      ? setup::SamplingMode::Fast
             : optLogarithmic->isChecked() ? setup::SamplingMode::Logarithmic
                                           : setup::SamplingMode::Periodic;
    e.intervalCount = S(txtSampleInterval->text());
    e.intervalUnit = cmbSampleInterval->currentIndex();
    e.deadband = S(txtException->text());
    e.wrap = chkWrap->isChecked();
    e.baud = cmbBaud->currentIndex();
    e.sod = chkSOD->isChecked();
    for (size_t i = 0; i < 8; ++i) {
        if (!chkEnable[i]) continue;
        setup::AnalogEntries& c = e.analog[i];
        c.enable = chkEnable[i]->isChecked();
        c.units = S(cmbEU[i]->currentText());
        c.highEU = S(txtHighEU[i]->text());
        c.lowEU = S(txtLowEU[i]->text());
        c.highRaw = S(txtHighRaw[i]->text());
        c.lowRaw = S(txtLowRaw[i]->text());
        c.top = S(txtTop[i]->text());
        c.bottom = S(txtBottom[i]->text());
        c.precision = cmbPrecision[i]->currentIndex();
    }
    for (size_t p = 0; p < 2; ++p) {
        setup::PulseEntries& c = e.pulse[p];
        c.enable = chkPulseEnable[p]->isChecked();
        c.units = S(cmbPulseEU[p]->currentText());
        c.unit = S(txtPulseUnit[p]->text());
        c.precision = cmbPulsePrecision[p]->currentIndex();
    }
    return e;
}

void frmSetup::WriteEntries(const setup::SetupEntries& e) {
    SetText(txtName, e.name);
    Select(cmbWarmup, e.warmup);
    for (int a = 0; a < 2; ++a) {
        const size_t k = static_cast<size_t>(a);
        chkAlarm[k]->setChecked(e.alarm[k].enable);
        SetText(txtAlarm[k], e.alarm[k].time);
        Select(cmbAlarm[k], e.alarm[k].amPm);
    }
    chkException->setChecked(e.exception);
    switch (e.mode) {
    case setup::SamplingMode::Fast: optFastMode->setChecked(true); break;
    case setup::SamplingMode::Logarithmic: optLogarithmic->setChecked(true); break;
    case setup::SamplingMode::Periodic: optPeriodic->setChecked(true); break;
    }
    SetText(txtSampleInterval, e.intervalCount);
    Select(cmbSampleInterval, e.intervalUnit);
    SetText(txtException, e.deadband);
    chkWrap->setChecked(e.wrap);
    Select(cmbBaud, e.baud);
    chkSOD->setChecked(e.sod);
    for (size_t i = 0; i < 8; ++i) {
        if (!chkEnable[i]) continue;
        const setup::AnalogEntries& c = e.analog[i];
        chkEnable[i]->setChecked(c.enable);
        SetEditText(cmbEU[i], c.units);
        SetText(txtHighEU[i], c.highEU);
        SetText(txtLowEU[i], c.lowEU);
        SetText(txtHighRaw[i], c.highRaw);
        SetText(txtLowRaw[i], c.lowRaw);
        SetText(txtTop[i], c.top);
        SetText(txtBottom[i], c.bottom);
        Select(cmbPrecision[i], c.precision);
    }
    for (size_t p = 0; p < 2; ++p) {
        const setup::PulseEntries& c = e.pulse[p];
        chkPulseEnable[p]->setChecked(c.enable);
        SetEditText(cmbPulseEU[p], c.units);
        SetText(txtPulseUnit[p], c.unit);
        Select(cmbPulsePrecision[p], c.precision);
    }
}

bool frmSetup::SettingsToControls() {
    setup::SetupEntries e = ReadEntries();
    const bool ok = setup::SettingsToEntries(e, Use24Hour(), build_.alarmAfternoon);
    WriteEntries(e);
    if (tab_) tab_->SettingsToControls();
    return ok;
}

bool frmSetup::ControlsToSettings() {
    if (!setup::EntriesToSettings(ReadEntries(), Use24Hour())) return false;
    return !tab_ || tab_->ControlsToSettings();
}

bool frmSetup::CheckSavedToFile() { return session_.CheckSavedToFile(); }

// ---- Commands ----

void frmSetup::TabStrip_Click() {
    const int selected = TabStrip->currentIndex();
    if (selected == currentTab_ || selected < 0) return;
    // The field being edited is committed first; a refused entry keeps its
    // tab on the screen.
    if (!CommitField()) {
        const QSignalBlocker block(TabStrip);
        TabStrip->setCurrentIndex(currentTab_);
        return;
    }
    if (QWidget* f = Frames[static_cast<size_t>(selected)]) f->show();
    if (QWidget* f = Frames[static_cast<size_t>(currentTab_)]) f->hide();
    currentTab_ = selected;
}

void frmSetup::Timer1_Timer() {
    // The program is closing: the window goes at once, without questions.
    if (platform::WaitsAborted() && handlerDepth_ == 0 && !closed_) {
        CloseNow();
        return;
    }
    for (int p = 0; p < 2; ++p) {
        const size_t k = static_cast<size_t>(p);
        const bool on = chkAlarm[k]->isChecked();
        if (txtAlarm[k]->isEnabled() != on) {
            txtAlarm[k]->setEnabled(on);
            lblAlarm[k]->setEnabled(on);
            cmbAlarm[k]->setEnabled(on);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const size_t k = static_cast<size_t>(i);
        const QString caption = QStringLiteral("&%1 ").arg(i + 1) + Q(FileNameOfPath(LastFile[k]));
        if (mnuHist[k]->text() != caption) mnuHist[k]->setText(caption);
    }
}

void frmSetup::cmdOK_Click() {
    if (!CommitField()) return;
    ++handlerDepth_;
    session_.Program();
    --handlerDepth_;
}

void frmSetup::cmdCancel_Click() {
    if (closed_) return;
    if (gBusy) return; // a logger exchange of this window runs
    if (!CommitField()) return;
    ++handlerDepth_;
    const bool refused = session_.CloseRefused();
    --handlerDepth_;
    if (refused) return;
    CloseNow();
}

void frmSetup::reject() {
    // Esc and the close box leave the way Back to Main Window does.
    cmdCancel_Click();
}

void frmSetup::CloseNow() {
    closed_ = true;
    Timer1->stop();
    // The opener clears it after its own follow-up.
    gBusy = true;
    QDialog::reject();
}

void frmSetup::mnuInitialize_Click() {
    if (!CommitField()) return;
    ++handlerDepth_;
    session_.Initialize();
    --handlerDepth_;
}

void frmSetup::cmdCalibrate_Click(int index) {
    if (!CommitField()) return;
    if (index < 0 || index > 7) return;
    const size_t k = static_cast<size_t>(index);
    if (!txtHighEU[k]) return;
    // The wizard stands aside while the link is busy, sampling runs or no
    // logger is connected, and holds gBusy while it runs.
    const CalibrationRequest request{index, S(txtHighEU[k]->text()), S(txtLowEU[k]->text()),
                                     S(cmbEU[k]->currentText())};
    ++handlerDepth_;
    const auto texts = RunCalibrationWizard(this, request, build_.calibration);
    --handlerDepth_;
    if (!texts) return;
    SetText(txtHighEU[k], texts->highEU);
    SetText(txtLowEU[k], texts->lowEU);
    SetText(txtHighRaw[k], texts->highRaw);
    SetText(txtLowRaw[k], texts->lowRaw);
}

// ---- Setup files ----

namespace {
std::function<std::optional<std::string>(const SetupFileDialog&)> gFileDialogHook;

// The path the operator chose, or nothing when the dialog was cancelled.
std::optional<std::string> AskForSetupFile(QWidget* parent, const SetupFileDialog& d) {
    if (gFileDialogHook) return gFileDialogHook(d);
    QFileDialog dialog(parent, Q(d.title), Q(d.initialPath), Q(d.filter));
    dialog.setAcceptMode(d.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Q(d.defaultSuffix));
    // Replacing a file is asked in the program's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return S(dialog.selectedFiles().first());
}
} // namespace

void SetSetupFileDialogHook(std::function<std::optional<std::string>(const SetupFileDialog&)> hook) {
    gFileDialogHook = std::move(hook);
}

std::string frmSetup::SaveFileTitle() const {
    return build_.saveFileTitle.empty() ? GetString(kSetupSaveTitleId) : build_.saveFileTitle;
}

bool frmSetup::SaveSetupFile() {
    const auto path = AskForSetupFile(this, MakeSetupFileDialog(true, SetupFileName));
    if (!path || path->empty()) return false;
    NoteChosenSetupFile(*path, SetupFileName);
    if (QFileInfo::exists(Q(*path)) &&
        Message(GetString(kSetupOverwriteTextId), kSetupOverwriteStyle, SaveFileTitle()) !=
            msgbox::kYes)
        return false;
    const SetupFileHeader header =
        SetupFileHeaderNow(build_.program, build_.version[0], build_.version[1], build_.version[2]);
    if (!ControlsToSettings()) {
        Message(GetString(kSetupSaveErrorTextId), kSetupErrorStyle, SaveFileTitle());
        return false;
    }
    if (std::string reason; !WriteSetupFile(*path, header, &reason).ok()) {
        Message(platform::NotWrittenText(GetString(kSetupSaveErrorTextId), *path, reason), kSetupErrorStyle,
                SaveFileTitle());
        return false;
    }
    session_.RenewSavedImage();
    return true;
}

void frmSetup::mnuSave_Click() {
    if (!CommitField()) return;
    ++handlerDepth_;
    SaveSetupFile();
    --handlerDepth_;
}

void frmSetup::mnuLoad_Click() {
    if (!CommitField()) return;
    ++handlerDepth_;
    LoadSetupFile();
    --handlerDepth_;
}

void frmSetup::LoadSetupFile() {
    if (CheckSavedToFile()) return;
    const auto path = AskForSetupFile(this, MakeSetupFileDialog(false, SetupFileName));
    if (!path || path->empty()) return;
    NoteChosenSetupFile(*path, SetupFileName);
    auto failed = [this] {
        Message(GetString(kSetupLoadErrorTextId), kSetupErrorStyle,
                build_.loadFileTitle.empty() ? GetString(kSetupLoadTitleId) : build_.loadFileTitle);
    };
    if (!ReadSetupFile(*path).ok()) {
        failed();
        return;
    }
    session_.RenewSavedImage();
    if (!SettingsToControls()) failed();
}

void frmSetup::mnuHist_Click(int index) {
    if (!CommitField()) return;
    if (!PrepareRecentSetupFile(index, SetupFileName)) return;
    ++handlerDepth_;
    LoadSetupFile();
    --handlerDepth_;
}

void frmSetup::mnuLaunchHelp_Click() {
    platform::OpenHelpFile(platform::HelpFileBesideProgram(build_.helpFile.empty() ? "TavimoLoggerII.chm" : build_.helpFile));
}

void frmSetup::mnuLaunchDOHelp_Click() { platform::OpenHelpFile(gDOHelpFile); }

void frmSetup::mnuAbout_Click() {
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    frmAbout about(main ? main->windowTitle() : windowTitle(), this);
    about.exec();
}

void RunSetupEditor(QWidget* owner, const SetupEditorBuild& build) {
    frmSetup editor(build, owner);
    editor.exec();
}
