#include "logger/windows/frmConnect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/enumerate.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/Cp1252Validator.h"
#include "logger/windows/QtText.h"
#include "logger/windows/frmModem.h"
#include "platform/UserFolders.h"
#include "platform/gui/WaitCursor.h"

namespace {

constexpr long kStyleWarning = msgbox::kOkOnly | msgbox::kExclamation; // 48
constexpr long kStyleStop = msgbox::kOkOnly | msgbox::kCritical;       // 16

// The connect dialog's CancelFlag, asked by WakeLogger while an attempt
// runs; removed again when it ends.
class CancelProbe {
public:
    explicit CancelProbe(const bool* flag) { SetWakeCancelProbe([flag] { return *flag; }); }
    ~CancelProbe() { SetWakeCancelProbe({}); }
    CancelProbe(const CancelProbe&) = delete;
    CancelProbe& operator=(const CancelProbe&) = delete;
};

} // namespace

ConnectDialogLook LoggerAppConnectLook() {
    return {[](long id) { return GetString(id); },
            [](const std::string& prompt, long style, const std::string& title) {
                return LocalMsgBox(prompt, style, title);
            }};
}

frmConnect::frmConnect(QWidget* parent) : frmConnect(LoggerAppConnectLook(), parent) {}

frmConnect::frmConnect(ConnectDialogLook look, QWidget* parent) : QDialog(parent), look_(std::move(look)) {
    setObjectName(QStringLiteral("frmConnect"));
    setModal(true);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    optDirect_ = new QRadioButton(this);
    optModem_ = new QRadioButton(this);
    cmbPort1_ = new QComboBox(this);
    cmbBaud1_ = new QComboBox(this);
    cmbPort2_ = new QComboBox(this);
    cmbBaud2_ = new QComboBox(this);
    cmbNumber_ = new QComboBox(this);
    cmbNumber_->setEditable(true);
    cmbNumber_->setInsertPolicy(QComboBox::NoInsert);
    // The number goes to the modem as typed: only what can be sent is taken.
    cmbNumber_->setValidator(new Cp1252Validator(cmbNumber_));
    chkInitFile_ = new QCheckBox(this);
    txtConfiguration_ = new QLineEdit(this);
    cmdBrowse_ = new QPushButton(QStringLiteral("..."), this);
    cmdConnect_ = new QPushButton(this);
    cmdCancel_ = new QPushButton(this);
    named(optDirect_, "optDirect");
    named(optModem_, "optModem");
    named(cmbPort1_, "cmbPort1");
    named(cmbBaud1_, "cmbBaud1");
    named(cmbPort2_, "cmbPort2");
    named(cmbBaud2_, "cmbBaud2");
    named(cmbNumber_, "cmbNumber");
    named(chkInitFile_, "chkInitFile");
    named(txtConfiguration_, "txtConfiguration");
    named(cmdBrowse_, "cmdBrowse");
    named(cmdConnect_, "cmdConnect");
    named(cmdCancel_, "cmdCancel");
    for (int i = 0; i < 5; ++i) {
        Label_[i] = new QLabel(this);
        Label_[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    }
    cmbPort1_->setMinimumContentsLength(24);
    cmbPort2_->setMinimumContentsLength(24);

    auto* grid = new QGridLayout;
    grid->addWidget(optDirect_, 0, 0, 1, 2);
    grid->addWidget(Label_[0], 1, 0);
    grid->addWidget(cmbPort1_, 1, 1);
    grid->addWidget(Label_[1], 2, 0);
    grid->addWidget(cmbBaud1_, 2, 1);
    grid->addWidget(optModem_, 3, 0, 1, 2);
    grid->addWidget(Label_[3], 4, 0);
    grid->addWidget(cmbPort2_, 4, 1);
    grid->addWidget(Label_[2], 5, 0);
    grid->addWidget(cmbBaud2_, 5, 1);
    grid->addWidget(Label_[4], 6, 0);
    grid->addWidget(cmbNumber_, 6, 1);
    grid->addWidget(chkInitFile_, 7, 0, 1, 2);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtConfiguration_, 1);
    fileRow->addWidget(cmdBrowse_);
    grid->addLayout(fileRow, 8, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdConnect_);
    buttons->addWidget(cmdCancel_);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addLayout(buttons);
    // A fixed size of its own: no size hints for the window system to follow.
    box->setSizeConstraint(QLayout::SetNoConstraint);
    cmdConnect_->setDefault(true);

    connect(cmdConnect_, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);
    connect(cmdBrowse_, &QPushButton::clicked, this, &frmConnect::cmdBrowse_Click);
    connect(chkInitFile_, &QCheckBox::clicked, this, &frmConnect::chkInitFile_Click);

    Form_Load();
    resize(box->sizeHint());
}

frmConnect::~frmConnect() = default;

void frmConnect::ApplyLanguage() {
    setWindowTitle(Q(Text(11)));
    optDirect_->setText(Q(Text(33)));
    optModem_->setText(Q(Text(34)));
    Label_[0]->setText(Q(Text(35)));
    Label_[1]->setText(Q(Text(36)));
    Label_[2]->setText(Q(Text(36)));
    Label_[3]->setText(Q(Text(35)));
    Label_[4]->setText(Q(Text(37)));
    chkInitFile_->setText(Q(Text(38)));
    cmdConnect_->setText(Q(Text(11)));
    cmdCancel_->setText(Q(Text(2)));
}

void frmConnect::Form_Load() {
    ApplyLanguage();
    busy_ = true;
    cancelFlag_ = false;

    std::vector<std::string> list;
    EnumeratePorts(list);
    FillNumberList();
    cmbNumber_->setEditText(Q(gPhoneNumber));
    txtConfiguration_->setText(Q(ModemInit));
    chkInitFile_->setChecked(UseModemInit != 0);

    cmbPort1_->clear();
    cmbPort2_->clear();
    for (const std::string& item : ConnectPortItems(list)) {
        cmbPort1_->addItem(Q(item));
        cmbPort2_->addItem(Q(item));
    }
    for (const std::string& b : DirectBaudItems()) cmbBaud1_->addItem(Q(b));
    for (const std::string& b : ModemBaudItems()) cmbBaud2_->addItem(Q(b));

    std::vector<std::string> ports;
    for (int i = 0; i < cmbPort1_->count(); ++i) ports.push_back(S(cmbPort1_->itemText(i)));
    cmbPort1_->setCurrentIndex(SelectPortItem(ports, DirectPort));
    cmbPort2_->setCurrentIndex(SelectPortItem(ports, ModemPort));
    cmbBaud1_->setCurrentIndex(SelectBaudItem(DirectBaudItems(), DirectBaud, kDirectBaudFallback));
    cmbBaud2_->setCurrentIndex(SelectBaudItem(ModemBaudItems(), ModemBaud, kModemBaudFallback));

    (gUseModem ? optModem_ : optDirect_)->setChecked(true);
    busy_ = false;
}

void frmConnect::FillNumberList() {
    cmbNumber_->clear();
    for (const std::string& n : ModemNumber) cmbNumber_->addItem(Q(n));
}

void frmConnect::chkInitFile_Click() { UseModemInit = chkInitFile_->isChecked() ? 1 : 0; }

void frmConnect::cmdBrowse_Click() {
    // In the folder of the command file last chosen, or of the one in use.
    const QString path = QFileDialog::getOpenFileName(
        this, Q(Text(151)), Q(platform::DialogFolder(platform::FileKind::ModemCommands, S(txtConfiguration_->text()))),
        Q(Text(152)) + QStringLiteral(" (*.txt)"));
    if (path.isEmpty()) return; // cancelled: nothing changes
    platform::RememberDialogFile(platform::FileKind::ModemCommands, S(path));
    ModemInit = S(path);
    txtConfiguration_->setText(path);
}

void frmConnect::cmdCancel_Click() {
    if (!busy_) {
        Finish(ConnectOutcome::Cancelled);
        return;
    }
    cancelFlag_ = true; // the running attempt stops at its next check
}

void frmConnect::reject() {
    // Esc and the close box: the same as Cancel.
    cmdCancel_Click();
}

void frmConnect::Finish(ConnectOutcome outcome) {
    outcome_ = outcome;
    if (outcome == ConnectOutcome::Connected) accept();
    else QDialog::reject();
}

void frmConnect::done(int r) {
    Form_Unload();
    QDialog::done(r);
}

void frmConnect::Form_Unload() {
    gPhoneNumber = S(cmbNumber_->currentText());
    gUseModem = optModem_->isChecked();
    ModemInit = S(txtConfiguration_->text());
}

void frmConnect::cmdConnect_Click() {
    if (busy_) return;
    busy_ = true;
    QPointer<frmConnect> self(this);
    const bool modem = optModem_->isChecked();

    // 1. The port and its settings.
    std::string portName, settings;
    if (modem) {
        ModemBaud = S(cmbBaud2_->currentText());
        ModemPort = ExtractPort(S(cmbPort2_->currentText()));
        portName = ModemPort;
        settings = ModemBaud + ",N,8,1";
    } else {
        DirectBaud = S(cmbBaud1_->currentText());
        DirectPort = ExtractPort(S(cmbPort1_->currentText()));
        portName = DirectPort;
        settings = DirectBaud + ",N,8,1";
    }

    ConnectOutcome failure = ConnectOutcome::Failed;
    // 2. Open the port.
    if (!OpenPort(PortNumberOf(portName), settings)) {
        Message(169, kStyleWarning, 148);
    } else {
        // 3. Dial, or set up the direct line.
        bool lineUp = true;
        if (modem) {
            gCommTimeout = gModemTimeout;
            lineUp = DialModem(S(cmbNumber_->currentText()));
            if (!self) return;
            if (!lineUp && dialCancelled_) failure = ConnectOutcome::Cancelled;
        } else {
            gCommTimeout = 10;
            MSComm1().port.SetHardwareHandshake(false);
        }
        if (lineUp) {
            // 4. Cancelled before the wake-up: no wake-up, no message.
            if (cancelFlag_) {
                failure = ConnectOutcome::Cancelled;
            } else {
                // 5. Wake the logger and read its information.
                bool ok;
                {
                    platform::WaitCursor hourglass;
                    CancelProbe probe(&cancelFlag_);
                    ok = WakeLogger();
                }
                if (!self) return;
                // 6.
                if (ok) {
                    gConnected = true;
                    Finish(ConnectOutcome::Connected);
                    return;
                }
                if (cancelFlag_) failure = ConnectOutcome::Cancelled;
                Message(170, kStyleWarning, 148);
                if (!self) return;
            }
        }
    }
    // 7.
    ClosePort();
    Finish(failure);
}

bool frmConnect::DialModem(const std::string& number) {
    dialCancelled_ = false;
    // 1. The number is dialled as it was typed; only none at all is refused.
    if (number.empty()) {
        Message(171, kStyleStop, 149);
        return false;
    }
    // 2. The recent numbers, newest first.
    RememberPhoneNumber(number);
    // 3. The commands of this dial.
    const bool useFile = chkInitFile_->isChecked() && !txtConfiguration_->text().isEmpty();
    if (!BuildModemCommands(useFile, S(txtConfiguration_->text()), gModemCommands)) {
        Message(173, kStyleStop, 150);
        ClosePort();
        return false;
    }
    // 4. The dialler. A dialog that hides for it stays hidden until it
    // closes, whatever the dial gives.
    if (look_.hideWhileDialling) hide();
    QPointer<frmConnect> self(this);
    auto* window = new frmModem(this);
    modem_ = window;
    window->exec();
    if (!self) return false;
    const ModemOutcome tag = window->Outcome();
    modem_ = nullptr;
    delete window;
    switch (tag) {
    case ModemOutcome::Cancel:
        dialCancelled_ = true;
        ClosePort();
        return false;
    case ModemOutcome::Connect: return true;
    case ModemOutcome::Error: break;
    }
    ClosePort();
    Message(172, kStyleStop, 150);
    return false;
}
