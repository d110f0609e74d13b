/*
 * Edits the shared connection settings Port, Baud, AutoDisconnect and AddressBook. Form_Load fills
 * the port and baud lists and the other controls from them, and OK writes them back. The
 * address-book browse goes through a replaceable function, so SetBrowseDialog can install another
 * chooser in place of the Qt file dialog. loading_ makes OK and Cancel do nothing while the form
 * is being filled.
 */
#include "access/network/frmConnectSetup.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>

#include "access/core/AddressBook.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "logger/Connect.h"
#include "logger/Main.h"
#include "logger/windows/CMessage.h"
#include "platform/UserFolders.h"

namespace multi {

namespace {
frmConnectSetup::BrowseDialog& Browser() {
    // Built on first use and empty until SetBrowseDialog fills it; while it is empty,
    // cmdBrowse_Click uses the Qt file dialog.
    static frmConnectSetup::BrowseDialog dialog;
    return dialog;
}

std::optional<std::string> RealBrowseDialog(QWidget* parent) {
    // The dialog starts in the folder platform::DialogFolder gives for address books and the
    // current AddressBook, and lists only *.tvb files.
    const QString path = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Select Address Book"),
        QString::fromStdString(platform::DialogFolder(platform::FileKind::AddressBook, AddressBook)),
        QStringLiteral("Address Book Files (*.tvb)"));
    // A cancelled file dialog returns an empty path, which becomes nullopt.
    if (path.isEmpty()) return std::nullopt;
    // Only a chosen file is remembered, so a cancelled dialog leaves the remembered folder
    // unchanged.
    platform::RememberDialogFile(platform::FileKind::AddressBook, path.toStdString());
    return path.toStdString();
}
} // namespace

// Because the holder is static, the choice applies to every frmConnectSetup created afterwards; an
// empty function brings back the file dialog.
void frmConnectSetup::SetBrowseDialog(BrowseDialog dialog) { Browser() = std::move(dialog); }

frmConnectSetup::frmConnectSetup(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConnectSetup"));
    setWindowTitle(QStringLiteral("Server Radio Connection Settings"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const char* text) {
        // The labels are parented to the dialog and are not kept as members.
        auto* l = new QLabel(QString::fromUtf8(text), this);
        return l;
    };
    cmbPort = new QComboBox(this);
    cmbPort->setObjectName(QStringLiteral("cmbPort"));
    cmbBaud = new QComboBox(this);
    cmbBaud->setObjectName(QStringLiteral("cmbBaud"));
    chkAutoDisconnect = new QCheckBox(QStringLiteral("Disconnect if Idle for 5 minutes"), this);
    chkAutoDisconnect->setObjectName(QStringLiteral("chkAutoDisconnect"));
    txtAddressBook = new QLineEdit(this);
    txtAddressBook->setObjectName(QStringLiteral("txtAddressBook"));
    txtAddressBook->setMinimumWidth(320);
    cmdBrowse = new QPushButton(QStringLiteral("Browse"), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);

    grid->addWidget(label("Port"), 0, 0);
    // The combos span columns 1 and 2; the address-book row puts the box in column 1 and Browse in
    // column 2.
    grid->addWidget(cmbPort, 0, 1, 1, 2);
    grid->addWidget(label("Baud Rate"), 1, 0);
    grid->addWidget(cmbBaud, 1, 1, 1, 2);
    grid->addWidget(chkAutoDisconnect, 2, 0, 1, 3);
    grid->addWidget(label("Address Book"), 3, 0);
    grid->addWidget(txtAddressBook, 3, 1);
    grid->addWidget(cmdBrowse, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 3);

    connect(cmdOK, &QPushButton::clicked, this, &frmConnectSetup::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConnectSetup::cmdCancel_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmConnectSetup::cmdBrowse_Click);
    // Form_Load runs before the layout is activated, so the filled lists and the path count toward
    // the settled size.
    Form_Load();
    // The size limits are settled before the dialog has a platform window;
    // texts that change later do not change them.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout()->activate();
}

void frmConnectSetup::Form_Load() {
    loading_ = true;
    CancelFlag = false;
    std::vector<std::string> ports;
    // EnumerateRadioPorts fills the vector, and RadioPortItems turns it into the list entries.
    EnumerateRadioPorts(ports);
    cmbPort->clear();
    const std::vector<std::string> items = RadioPortItems(ports);
    for (const auto& item : items) cmbPort->addItem(QString::fromStdString(item));
    cmbBaud->clear();
    for (const auto& b : RadioBaudItems()) cmbBaud->addItem(QString::fromStdString(b));
    // The saved Port and Baud pick the selected entries; the matching is done by
    // SelectRadioPortItem and SelectRadioBaudItem.
    cmbPort->setCurrentIndex(SelectRadioPortItem(items, Port));
    cmbBaud->setCurrentIndex(SelectRadioBaudItem(Baud));
    // Only "1" checks the box; any other value leaves it unchecked.
    chkAutoDisconnect->setChecked(AutoDisconnect == "1");
    txtAddressBook->setText(QString::fromStdString(AddressBook));
    // The cursor goes to the end, so a long path shows its file name.
    txtAddressBook->setCursorPosition(static_cast<int>(txtAddressBook->text().size()));
    loading_ = false;
}

void frmConnectSetup::cmdOK_Click() {
    if (loading_) return;
    // Port, Baud and AutoDisconnect are written before the book is checked, so they keep their new
    // values even when the book is refused and the dialog stays open.
    Baud = cmbBaud->currentText().toStdString();
    // ExtractPort takes the port setting out of the selected entry's text.
    Port = ExtractPort(cmbPort->currentText().toStdString());
    // AutoDisconnect always becomes exactly "1" or "0".
    AutoDisconnect.assign(1, chkAutoDisconnect->isChecked() ? '1' : '0');
    const std::string book = txtAddressBook->text().toStdString();
    // The file check runs only for a changed, non-empty path; keeping the current book or clearing
    // the box passes without it.
    if (book != AddressBook && !book.empty() && !IsBookFile(book)) {
        LocalMsgBox(kBookNotFoundText, 48, kBookNotFoundTitle);
        return;
    }
    AddressBook = book;
    accept();
}

void frmConnectSetup::cmdCancel_Click() {
    if (loading_) return;
    QDialog::reject();
}

// Esc is routed through cmdCancel_Click, so it too does nothing while loading_ is set.
void frmConnectSetup::reject() { cmdCancel_Click(); }

void frmConnectSetup::cmdBrowse_Click() {
    // The installed chooser, if any, takes precedence over the file dialog.
    const std::optional<std::string> path = Browser() ? Browser()(this) : RealBrowseDialog(this);
    // A cancelled choice leaves the box as it was.
    if (!path) return;
    txtAddressBook->setText(QString::fromStdString(*path));
    txtAddressBook->setCursorPosition(static_cast<int>(txtAddressBook->text().size()));
}

} // namespace multi
