#include "logger_app/frmImportSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "logger/MessageBoxRules.h"
#include "logger/windows/SystemMsgBox.h"
#include "logger_app/logic/LoggerImageFile.h"

frmImportSetup::frmImportSetup(QWidget* parent) : QDialog(parent) {
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(QStringLiteral("Import Logger Data File"));

    lblNumAnalogChannels = new QLabel(QStringLiteral("Number of Analog Channels:"), this);
    cmbNumAnalogChannels = new QComboBox(this);
    cmbNumAnalogChannels->setObjectName(QStringLiteral("cmbNumAnalogChannels"));
    for (int i = 0; i <= 8; ++i) cmbNumAnalogChannels->addItem(QString::number(i));
    lblNumDigitalChannels = new QLabel(QStringLiteral("Number of Digital Channels:"), this);
    cmbNumDigitalChannels = new QComboBox(this);
    cmbNumDigitalChannels->setObjectName(QStringLiteral("cmbNumDigitalChannels"));
    for (int i = 0; i <= 2; ++i) cmbNumDigitalChannels->addItem(QString::number(i));
    chkLaunchSetup = new QCheckBox(QStringLiteral("Launch Setup Screen before History Screen"), this);
    chkLaunchSetup->setObjectName(QStringLiteral("chkLaunchSetup"));
    chkLaunchHistory = new QCheckBox(QStringLiteral("Launch History Viewer"), this);
    chkLaunchHistory->setObjectName(QStringLiteral("chkLaunchHistory"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* counts = new QGridLayout;
    counts->addWidget(lblNumAnalogChannels, 0, 0);
    counts->addWidget(cmbNumAnalogChannels, 0, 1);
    counts->addWidget(lblNumDigitalChannels, 1, 0);
    counts->addWidget(cmbNumDigitalChannels, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    layout->addWidget(chkLaunchSetup);
    layout->addWidget(chkLaunchHistory);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Preset every time: the dialog keeps nothing between loads.
    cmbNumAnalogChannels->setCurrentIndex(3);
    cmbNumDigitalChannels->setCurrentIndex(1);
    chkLaunchSetup->setChecked(true);
    chkLaunchHistory->setChecked(true);
    resize(sizeHint());
}

void frmImportSetup::cmdOK_Click() {
    const auto error =
        imagefile::ChannelCountError(cmbNumAnalogChannels->currentIndex(), cmbNumDigitalChannels->currentIndex());
    if (error) {
        SystemMsgBox(*error, msgbox::kExclamation);
        return;
    }
    tag_ = QStringLiteral("OK");
    hide();
}

void frmImportSetup::cmdCancel_Click() {
    tag_ = QStringLiteral("CANCEL");
    hide();
}
