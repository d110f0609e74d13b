#include "access/network/frmSignalLevel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"
#include "access/network/RadioLink.h"
#include "access/network/SignalLevel.h"
#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "platform/Ticks.h"

namespace multi {

frmSignalLevel::frmSignalLevel(QWidget* mainWindow) : QDialog(mainWindow), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("frmSignalLevel"));
    setWindowTitle(QStringLiteral("Signal Level"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    Label1 = label("Label1", "Checking Reception Level from Logger Radio");
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(label("Label2", "Radio Name:"), 1, 0);
    lblClientName = label("lblClientName", "");
    grid->addWidget(lblClientName, 1, 1, 1, 2);
    grid->addWidget(label("Label4", "Channel (Hex):"), 2, 0);
    lblChannel = label("lblChannel", "");
    grid->addWidget(lblChannel, 2, 1, 1, 2);
    grid->addWidget(label("Label3", "MAC Address:"), 3, 0);
    lblMacAddress = label("lblMacAddress", "");
    grid->addWidget(lblMacAddress, 3, 1, 1, 2);
    grid->addWidget(label("Label5", "Signal Level:"), 4, 0);
    lblDBm = label("lblDBm", "---");
    grid->addWidget(lblDBm, 4, 1, 1, 2);
    barSignalLevel = new QProgressBar(this);
    barSignalLevel->setObjectName(QStringLiteral("barSignalLevel"));
    barSignalLevel->setRange(kBarMinimum, kBarMaximum);
    barSignalLevel->setValue(0);
    barSignalLevel->setTextVisible(false);
    grid->addWidget(label("Label6", "-96 DBm"), 5, 0);
    grid->addWidget(barSignalLevel, 5, 1);
    grid->addWidget(label("Label7", "-40 DBm"), 5, 2);
    auto* buttons = new QHBoxLayout;
    cmdNext = new QPushButton(QStringLiteral("Next Radio"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdExit);
    grid->addLayout(buttons, 6, 0, 1, 3);
    connect(cmdNext, &QPushButton::clicked, this, &frmSignalLevel::cmdNext_Click);
    // The size limits are settled before the dialog has a platform window;
    // texts that change later do not change them.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout()->activate();
    connect(cmdExit, &QPushButton::clicked, this, &frmSignalLevel::cmdExit_Click);
}

void frmSignalLevel::DisplayClient() {
    const ClientEntry* e = ClientAt(ClientIndex);
    if (!e) return;
    lblChannel->setText(QString::fromStdString(ByteToHex(e->Channel)));
    lblClientName->setText(QString::fromStdString(e->Name));
    std::string mac = ByteToHex(e->Mac[0]);
    for (size_t i = 1; i < e->Mac.size(); ++i) mac += "-" + ByteToHex(e->Mac[i]);
    lblMacAddress->setText(QString::fromStdString(mac));
    lblDBm->setText(QStringLiteral("---"));
}

void frmSignalLevel::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The loop runs once per showing, from the showing's own event queue.
    if (STATE == kNotStarted) QTimer::singleShot(0, this, &frmSignalLevel::Measure);
}

void frmSignalLevel::Measure() {
    if (STATE != kNotStarted) return;
    STATE = kMeasuring;
    barSignalLevel->setMinimum(kBarMinimum);
    barSignalLevel->setValue(0);
    barSignalLevel->setMaximum(kBarMaximum);
    cmdNext->setEnabled(gClientWindows.size() >= 2);
    // A stop asked for while the events ran ends the loop before the next
    // measurement starts.
    while (STATE != kStopRequested) {
        int reading = ReadSignalLevel();
        if (STATE == kStopRequested) break;
        if (nextFlag) {
            nextFlag = false;
            reading = kNoReading;
            ClientIndex = NextRadioClient(ClientIndex);
            DisplayClient();
            if (const ClientEntry* e = ClientAt(ClientIndex)) {
                const ClientEntry entry = *e; // the book may change while the radio is routed
                mainWindow_->setCursor(Qt::WaitCursor);
                SelectClient(entry);
                mainWindow_->unsetCursor();
            }
        }
        lblDBm->setText(QString::fromStdString(DbmText(reading)));
        barSignalLevel->setValue(BarValue(reading));
        if (reading == kNoReading) {
            // A failure may come at once (a closed port): one tick with the
            // events running, so that the loop never spins.
            platform::PumpUntil([this] { return STATE == kStopRequested || nextFlag; }, platform::TickDeadline(1));
        } else {
            QCoreApplication::processEvents();
        }
    }
    STATE = kEnded;
    hide();
}

int frmSignalLevel::ReadSignalLevel() {
    if (!::SendFrame({protocol::kCmdReadClock}, 0)) return kNoReading;
    if (STATE == kStopRequested) return kNoReading;
    std::vector<uint8_t> clock(7);
    if (!::ReceiveFrame(clock)) return kNoReading;
    if (STATE == kStopRequested) return kNoReading;
    uint8_t raw = 0;
    if (!ReadSignalStrength(raw)) return kNoReading;
    if (STATE == kStopRequested) return kNoReading;
    return RawToDbm(raw);
}

void frmSignalLevel::cmdExit_Click() {
    if (STATE != kMeasuring) hide();
    STATE = kStopRequested;
}

void frmSignalLevel::cmdNext_Click() { nextFlag = true; }

void frmSignalLevel::closeEvent(QCloseEvent* e) {
    if (STATE == kMeasuring) {
        STATE = kStopRequested;
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmSignalLevel::reject() {
    // Esc: as the close box.
    if (STATE == kMeasuring) {
        STATE = kStopRequested;
        return;
    }
    QDialog::reject();
}

} // namespace multi
