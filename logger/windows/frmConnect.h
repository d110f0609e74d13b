#pragma once
// frmConnect: the Connect dialog. The operator picks a direct line or a
// modem, the port and baud rate (and for a modem the number and an optional
// command file); Connect opens the port, dials through frmModem when a modem
// is chosen, wakes the logger and reads its information.
//
// After exec(): Outcome() tells what happened; gConnected is true when a
// logger answered (the port stays open, gCommTimeout and the channel counts
// are set), otherwise the port has been closed. The choices are kept in the
// shared state of logger/Connect.h.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmModem;

// What the dialog shows: the text of a string id (its captions and
// messages) and the message box its messages go through. The logger
// application's are the string table in the chosen language and
// LocalMsgBox; a build with fixed texts and plain system boxes gives its own.
struct ConnectDialogLook {
    std::function<std::string(long id)> text;
    std::function<long(const std::string& prompt, long style, const std::string& title)> message;
    // The dialog hides itself when the dialler opens and stays hidden until
    // it closes (the flow build); otherwise it stays behind the dialler.
    bool hideWhileDialling = false;
};
ConnectDialogLook LoggerAppConnectLook();

enum class ConnectOutcome {
    Connected, // a logger answered
    Failed,    // the port, the modem or the logger failed (a message was shown)
    Cancelled, // the operator cancelled (the dialog, the dial or the wake-up)
};

class frmConnect : public QDialog {
    Q_OBJECT
public:
    explicit frmConnect(QWidget* parent = nullptr);
    frmConnect(ConnectDialogLook look, QWidget* parent);
    ~frmConnect() override;

    ConnectOutcome Outcome() const { return outcome_; }

    // Set by Cancel while a connection attempt runs; the wake-up stops after
    // its current attempt, and no wake-up starts once it is set.
    bool CancelFlag() const { return cancelFlag_; }
    void SetCancelFlag(bool on) { cancelFlag_ = on; }
    // True from the start of a connection attempt until the dialog closes.
    bool Busy() const { return busy_; }
    // The dialler window while a dial runs, else null.
    frmModem* ModemWindow() const { return modem_; }

    // The controls, for the caller's tests.
    QRadioButton* optDirect() const { return optDirect_; }
    QRadioButton* optModem() const { return optModem_; }
    QComboBox* cmbPort1() const { return cmbPort1_; }
    QComboBox* cmbBaud1() const { return cmbBaud1_; }
    QComboBox* cmbPort2() const { return cmbPort2_; }
    QComboBox* cmbBaud2() const { return cmbBaud2_; }
    QComboBox* cmbNumber() const { return cmbNumber_; }
    QCheckBox* chkInitFile() const { return chkInitFile_; }
    QLineEdit* txtConfiguration() const { return txtConfiguration_; }
    QPushButton* cmdConnect() const { return cmdConnect_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QPushButton* cmdBrowse() const { return cmdBrowse_; }

public slots:
    void done(int r) override;
    void reject() override;

private:
    void Form_Load();
    void Form_Unload();
    void ApplyLanguage();
    void FillNumberList();
    void cmdConnect_Click();
    void cmdCancel_Click();
    void cmdBrowse_Click();
    void chkInitFile_Click();
    bool DialModem(const std::string& number);
    void Finish(ConnectOutcome outcome);
    std::string Text(long id) const { return look_.text(id); }
    long Message(long textId, long style, long titleId) const { return look_.message(Text(textId), style, Text(titleId)); }

    ConnectDialogLook look_;

    QRadioButton* optDirect_ = nullptr;
    QRadioButton* optModem_ = nullptr;
    QComboBox* cmbPort1_ = nullptr;
    QComboBox* cmbBaud1_ = nullptr;
    QComboBox* cmbPort2_ = nullptr;
    QComboBox* cmbBaud2_ = nullptr;
    QComboBox* cmbNumber_ = nullptr;
    QCheckBox* chkInitFile_ = nullptr;
    QLineEdit* txtConfiguration_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QPushButton* cmdConnect_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QLabel* Label_[5] = {};

    frmModem* modem_ = nullptr;
    ConnectOutcome outcome_ = ConnectOutcome::Cancelled;
    bool cancelFlag_ = false;
    bool busy_ = false;
    bool dialCancelled_ = false; // the last dial ended by the operator's Cancel
};
