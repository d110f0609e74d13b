#pragma once
// frmConnect ("Connect to Server Radio"): shows the server radio's line
// settings and connects: opens the port, puts the radio into command mode
// and reads its system id. The radio is left in command mode; the first
// logger command routes it. "Change Settings" opens frmConnectSetup.
//
// The dialog ends after every connect attempt, successful or not, and by
// Cancel; gConnected tells the outcome.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <string>

namespace multi {

class frmConnect : public QDialog {
    Q_OBJECT
public:
    // mainWindow shows the hourglass too; showSystemId puts the id read
    // into the main window's system id box.
    frmConnect(QWidget* mainWindow, std::function<void(const std::string&)> showSystemId);

    void cmdConnect_Click();
    void cmdCancel_Click();
    void cmdSetup_Click();

    // Cancel was pressed while a connect attempt runs; the attempt reads it
    // once, before it enters command mode.
    bool CancelFlag = false;
    bool Connecting() const { return busy_; }
    // The connection settings were taken with OK: the address book they
    // name was chosen, the same one again too.
    bool BookChosen() const { return bookChosen_; }

    QGroupBox* Frame1 = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblBaudRate = nullptr;
    QLabel* lblAutoDisconnect = nullptr;
    QLabel* lblAddressBook = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowLabels(int lineBreaks);

    QWidget* mainWindow_;
    std::function<void(const std::string&)> showSystemId_;
    bool busy_ = false;
    bool bookChosen_ = false;
};

} // namespace multi
