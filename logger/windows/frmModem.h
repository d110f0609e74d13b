#pragma once
// frmModem: the modem dialler. Shown modally by the connect dialog on the
// open port: it sends the reset and initialisation commands (gModemCommands)
// until each is acknowledged, dials ModemNumber[0] and waits for "CONNECT",
// showing everything the modem sends. Read Tag() (or Outcome()) after exec().
#include <QDialog>
#include <memory>
#include <string>

#include "logger/ModemDialer.h"

class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QTimer;

class frmModem : public QDialog {
    Q_OBJECT
public:
    explicit frmModem(QWidget* parent = nullptr);
    ~frmModem() override;

    // "Error" until the dial ends, then "Connect" or "Cancel".
    std::string Tag() const { return ModemTag(outcome_); }
    ModemOutcome Outcome() const { return outcome_; }

    // Set by Cancel; the dial stops at once.
    bool CancelFlag() const { return cancelFlag_; }
    void SetCancelFlag(bool on);

    QPlainTextEdit* Dialogue() const { return txtModem_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void ApplyLanguage();
    void Timer1_Timer();
    void cmdCancel_Click();
    void PortReadable();
    // Feeds waiting modem text to the dialler while it reads.
    void TakeInput();
    void Carry(const ModemDialer::Actions& a);
    void Finish();
    void Show(const std::string& text);

    QPlainTextEdit* txtModem_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QTimer* Timer1_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<ModemDialer> dialer_;
    ModemOutcome outcome_ = ModemOutcome::Error;
    bool cancelFlag_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool lastWasCr_ = false;
};
