/*
 * Shows the server radio's port, baud, auto-disconnect and address-book settings in four labels,
 * and runs one connect attempt per Connect press: open the port, enter command mode, read the
 * system id. The attempt writes the shared gConnected, gLinkState, gCommBusy and gSystemId. busy_
 * and CancelFlag together let Cancel during an attempt ask for a stop instead of closing the
 * dialog. Change Settings runs frmConnectSetup modally and then redraws the labels.
 */
#include "access/network/frmConnect.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/frmConnectSetup.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "platform/gui/WaitCursor.h"

namespace multi {

frmConnect::frmConnect(QWidget* mainWindow, std::function<void(const std::string&)> showSystemId)
    : QDialog(mainWindow), mainWindow_(mainWindow), showSystemId_(std::move(showSystemId)) {
    setObjectName(QStringLiteral("frmConnect"));
    setWindowTitle(QStringLiteral("Connect to Server Radio"));
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* frame = new QVBoxLayout(Frame1);
    // Each label goes into Frame1's column in call order; the texts come later from ShowLabels.
    auto label = [this, frame](QLabel*& l, const char* name) {
        l = new QLabel(Frame1);
        l->setObjectName(QLatin1String(name));
        frame->addWidget(l);
    };
    label(lblPort, "lblPort");
    label(lblBaudRate, "lblBaudRate");
    label(lblAutoDisconnect, "lblAutoDisconnect");
    label(lblAddressBook, "lblAddressBook");
    layout->addWidget(Frame1);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    };
    button(cmdSetup, "cmdSetup", "Change Settings");
    button(cmdConnect, "cmdConnect", "Connect");
    button(cmdCancel, "cmdCancel", "Cancel");
    cmdConnect->setDefault(true);
    layout->addLayout(buttons);
    connect(cmdConnect, &QPushButton::clicked, this, &frmConnect::cmdConnect_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConnect::cmdCancel_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &frmConnect::cmdSetup_Click);

    // The size limits are settled before the dialog has a platform window;
    // texts that change later do not change them.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->activate();
    // Form_Load
    CancelFlag = false;
    // The first display uses two line breaks; after Change Settings the labels are redrawn with
    // one.
    ShowLabels(2);
    // The dialog grows to show its labels whole (the book's name too).
    fittext::KeepTextsWhole(this);
}

void frmConnect::ShowLabels(int lineBreaks) {
    // ConnectLabelsFor builds the four texts from the current settings, and lineBreaks is passed
    // to it unchanged.
    const ConnectLabels l = ConnectLabelsFor(lineBreaks);
    lblPort->setText(WidgetText(l.port));
    lblBaudRate->setText(WidgetText(l.baud));
    lblAutoDisconnect->setText(WidgetText(l.autoDisconnect));
    lblAddressBook->setText(WidgetText(l.addressBook));
}

void frmConnect::cmdConnect_Click() {
    // A Connect press that arrives while an attempt runs returns at once.
    if (busy_) return;
    busy_ = true;
    // Both are reset before anything is tried, so every failure path starts from the disconnected
    // state.
    gConnected = false;
    gLinkState = LinkState::Disconnected;
    bool connected = false;
    // For a Baud of "9600", the line settings passed are "9600,N,8,1".
    if (!OpenPort(PortNumberOfSetting(Port), Baud + ",N,8,1")) {
        LocalMsgBox(kPortInUseError, 48, kConnectErrorTitle);
    } else {
        gLinkState = LinkState::Connecting;
        // CancelFlag is read only here, after the port opened and before command mode; a Cancel
        // pressed later does not stop the exchange.
        if (!CancelFlag) {
            bool inCommandMode = false;
            {
                platform::WaitCursor hourglass;
                // The radio exchange holds the link: nothing else talks to
                // the radio meanwhile, and the program does not close under it.
                gCommBusy = true;
                inCommandMode = EnterCommandMode();
                if (inCommandMode) gSystemId = ReadSystemId();
                // gCommBusy is cleared right after the exchange, whether command mode was reached
                // or not.
                gCommBusy = false;
            }
            // The wait cursor's scope has closed by here, so the callback and any message run
            // under the normal cursor.
            if (inCommandMode) {
                // An empty showSystemId_ is skipped.
                if (showSystemId_) showSystemId_(std::to_string(gSystemId));
                gConnected = true;
                connected = true;
            } else if (!gShuttingDown) {
                LocalMsgBox(kConnectFailedText, 48, kConnectErrorTitle);
            }
        }
    }
    // The port is closed on every unsuccessful path: a failed open, a Cancel, or no command mode.
    if (!connected) {
        ClosePort();
        gLinkState = LinkState::Disconnected;
    }
    busy_ = false;
    // Every attempt ends the dialog; Accepted means command mode was reached.
    done(connected ? QDialog::Accepted : QDialog::Rejected);
}

void frmConnect::cmdCancel_Click() {
    // The notice is shown whether or not an attempt runs, unless the link is up or the program is
    // shutting down.
    if (!gConnected && !gShuttingDown) LocalMsgBox(kConnectionRequiredText, 64, kConnectionRequiredTitle);
    if (busy_) {
        // The dialog stays open; the running attempt reads the flag before entering command mode.
        CancelFlag = true;
        return;
    }
    done(QDialog::Rejected);
}

void frmConnect::reject() { cmdCancel_Click(); }

void frmConnect::closeEvent(QCloseEvent* e) {
    // The close box is Cancel; during an attempt it only asks to cancel.
    e->ignore();
    cmdCancel_Click();
}

void frmConnect::cmdSetup_Click() {
    // A snapshot of the line settings; a change made in the setup dialog drops the connected
    // state.
    const std::string port = Port;
    const std::string baud = Baud;
    {
        frmConnectSetup setup(this);
        // Once set, bookChosen_ stays true even if a later setup is cancelled.
        if (setup.exec() == QDialog::Accepted) bookChosen_ = true;
    }
    if (Port != port || Baud != baud) gConnected = false;
    ShowLabels(1);
}

} // namespace multi
