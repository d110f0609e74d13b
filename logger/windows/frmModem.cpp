#include "logger/windows/frmModem.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "platform/Cp1252.h"
#include "platform/Ticks.h"

namespace {

void SetEditTextColour(QPlainTextEdit* edit, const QColor& colour) {
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, colour);
    edit->setPalette(pal);
}

} // namespace

frmModem::frmModem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmModem"));
    setModal(true);
    txtModem_ = new QPlainTextEdit(this);
    txtModem_->setObjectName(QStringLiteral("txtModem"));
    txtModem_->setReadOnly(true);
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);
    auto* box = new QVBoxLayout(this);
    box->addWidget(txtModem_);
    box->addWidget(cmdCancel_, 0, Qt::AlignHCenter);
    box->setSizeConstraint(QLayout::SetNoConstraint);
    resize(420, 260);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmModem::cmdCancel_Click);

    Timer1_ = new QTimer(this);
    Timer1_->setTimerType(Qt::PreciseTimer);
    connect(Timer1_, &QTimer::timeout, this, &frmModem::Timer1_Timer);

    // Form_Load.
    ApplyLanguage();
    outcome_ = ModemOutcome::Error;
    cancelFlag_ = false;
    auto& port = MSComm1().port;
    // RTS/CTS handshaking and RTS on; a pseudo-terminal has neither, which is
    // no failure.
    port.SetHardwareHandshake(true);
    port.SetRts(true);
    SetEditTextColour(txtModem_, QColor(255, 0, 0));
    txtModem_->setPlainText(QStringLiteral("Sending Reset Command to Modem...\n"));
    dialer_ = std::make_unique<ModemDialer>(gModemCommands, ModemNumber[0]);
}

frmModem::~frmModem() = default;

void frmModem::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(GetString(40)));
    cmdCancel_->setText(QString::fromStdString(GetString(2)));
}

void frmModem::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (started_) return;
    started_ = true;
    auto& port = MSComm1().port;
    if (port.IsOpen()) {
        notifier_ = std::make_unique<QSocketNotifier>(port.Fd(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &frmModem::PortReadable);
    }
    Timer1_->start(static_cast<int>(platform::TickLength().count()));
    if (!port.IsOpen()) Carry(dialer_->Fail());
}

void frmModem::SetCancelFlag(bool on) {
    cancelFlag_ = on;
    if (on) Carry(dialer_->Cancel());
}

void frmModem::Timer1_Timer() {
    if (finished_) return;
    Carry(dialer_->Tick());
    TakeInput();
}

void frmModem::cmdCancel_Click() { SetCancelFlag(true); }

void frmModem::reject() {
    // Esc and the close box end the dial without a result: only the Cancel
    // button cancels, so the Tag stays "Error" and the connect dialog reports
    // that no modem answered.
    if (!finished_) {
        Carry(dialer_->Fail());
        return;
    }
    QDialog::reject();
}

void frmModem::PortReadable() {
    auto& port = MSComm1().port;
    if (!port.Fill()) {
        // The port hung up or vanished: the dial cannot go on.
        if (notifier_) notifier_->setEnabled(false);
        if (!finished_) Carry(dialer_->Fail());
        return;
    }
    TakeInput();
}

void frmModem::TakeInput() {
    auto& port = MSComm1().port;
    while (!finished_ && dialer_->Reading() && port.IsOpen() && port.BytesWaiting() > 0) {
        std::vector<uint8_t> bytes = port.Read();
        std::string text = platform::Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        Show(text);
        Carry(dialer_->Received(text));
    }
}

void frmModem::Show(const std::string& text) {
    // Line ends become "\n" at the widget: CR LF, CR and LF alike.
    QString shown;
    for (QChar c : QString::fromStdString(text)) {
        if (c == QLatin1Char('\n') && lastWasCr_) {
            lastWasCr_ = false;
            continue;
        }
        lastWasCr_ = c == QLatin1Char('\r');
        shown.append(lastWasCr_ ? QChar(QLatin1Char('\n')) : c);
    }
    txtModem_->moveCursor(QTextCursor::End);
    txtModem_->insertPlainText(shown);
    txtModem_->moveCursor(QTextCursor::End);
}

void frmModem::Carry(const ModemDialer::Actions& a) {
    auto& port = MSComm1().port;
    if (a.discardInput) port.DiscardInput();
    if (!a.send.empty()) {
        auto bytes = platform::Utf8ToCp1252(a.send);
        if (!bytes || port.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size())) !=
                          platform::PortError::None) {
            // A command that cannot be written ends the dial.
            Carry(dialer_->Fail());
            return;
        }
    }
    if (a.connected) SetEditTextColour(txtModem_, QColor(0, 140, 0));
    outcome_ = dialer_->Outcome();
    if (a.finished) Finish();
}

void frmModem::Finish() {
    if (finished_) return;
    finished_ = true;
    outcome_ = dialer_->Outcome();
    Timer1_->stop();
    notifier_.reset();
    // Hiding ends the modal display.
    done(outcome_ == ModemOutcome::Connect ? QDialog::Accepted : QDialog::Rejected);
}
