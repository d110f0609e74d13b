#include "logger_app/ImageFileLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <string>
#include <vector>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger/windows/SystemMsgBox.h"
#include "logger_app/logic/LoggerImageFile.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmImportSetup.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmSetup.h"
#include "platform/UserFolders.h"

namespace {

constexpr const char* kLoadError = "Error Loading Image File";

// Starts the refresh timer again however the load ends.
class RefreshPause {
public:
    explicit RefreshPause(QTimer* timer) : timer_(timer) {
        if (timer_) timer_->stop();
    }
    ~RefreshPause() {
        if (timer_) timer_->start();
    }
    RefreshPause(const RefreshPause&) = delete;
    RefreshPause& operator=(const RefreshPause&) = delete;

private:
    QPointer<QTimer> timer_;
};

struct Choice {
    int analog = 0;
    int pulse = 0;
    bool launchSetup = false;
    bool launchHistory = false;
};

// From the decoding of the settings on: the settings and the records of the
// file read into bytes.
void LoadImage(frmMain& main, const ImageFileLoaderHooks& hooks, const Choice& c, const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> image = imagefile::SettingsImageOf(bytes);
    RefreshPause pause(main.Timer1);

    NumAnalogChannels = static_cast<uint8_t>(c.analog);
    NumDigitalChannels = static_cast<uint8_t>(c.pulse);
    // The image holds the general part only: the build's own settings keep
    // their defaults, and the decoder says so by its result.
    DecodeSettings(image);
    ShowSettingsSummary();
    if (main.lblLoggerName) main.lblLoggerName->setText(QString::fromStdString(LoggerName));

    if (c.launchSetup && hooks.setupEditor) {
        // The editor takes the busy flag when it closes; the load gives it back.
        const bool busy = gBusy;
        hooks.setupEditor(&main, gConnected);
        gBusy = busy;
    }

    const imagefile::Recovered r = imagefile::RecoverRecords(bytes, c.analog, c.pulse);
    if (r.bufferFull) SystemMsgBox("History buffer full: upload terminated.", msgbox::kInformation);
    if (r.count == 0) {
        SystemMsgBox("No records recovered!", msgbox::kInformation);
        return;
    }
    SystemMsgBox(std::to_string(r.count) + " records recovered", msgbox::kInformation);
    if (c.launchHistory) {
        if (hooks.historyViewer) {
            hooks.historyViewer(&main);
        } else {
            frmHistory viewer(&main);
            viewer.exec();
        }
    }
}

} // namespace

QString ChooseLoggerImageFile(QWidget* owner) {
    QFileDialog dlg(owner, QStringLiteral("Load Logger Image File (.bin)"),
                    QString::fromStdString(platform::DialogFolder(platform::FileKind::LoggerImage)),
                    QStringLiteral("Binary Files (*.bin)"));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix(QStringLiteral("bin"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    platform::RememberDialogFile(platform::FileKind::LoggerImage, dlg.selectedFiles().front().toStdString());
    return dlg.selectedFiles().front();
}

void LoadLoggerImageFile(frmMain& main, const ImageFileLoaderHooks& hooks) {
    // Another command's exchange must not find its settings, its history or
    // its busy flag replaced under it.
    if (gBusy) return;

    Choice c;
    {
        frmImportSetup dialog(&main);
        if (hooks.channelDialog) hooks.channelDialog(dialog);
        else dialog.exec();
        if (dialog.Tag() != QStringLiteral("OK")) return;
        c.analog = dialog.cmbNumAnalogChannels->currentIndex();
        c.pulse = dialog.cmbNumDigitalChannels->currentIndex();
        c.launchSetup = dialog.chkLaunchSetup->isChecked();
        c.launchHistory = dialog.chkLaunchHistory->isChecked();
    }

    const QString path = hooks.chooseFile ? hooks.chooseFile(&main) : ChooseLoggerImageFile(&main);
    if (path.isEmpty()) return;

    auto run = [&] {
        std::vector<uint8_t> bytes;
        if (imagefile::ReadImageFile(path.toStdString(), bytes) != imagefile::ReadError::None) {
            SystemMsgBox(kLoadError, msgbox::kExclamation);
            return;
        }
        LoadImage(main, hooks, c, bytes);
    };
    Trapped(run, [] { SystemMsgBox(kLoadError, msgbox::kExclamation); });
}

std::function<void(QWidget*, bool)> ImageSetupEditor(const SetupEditorBuild& build) {
    return [build](QWidget* owner, bool canProgram) {
        frmSetup editor(build, owner);
        // Without a logger the loaded settings can be viewed, changed and
        // saved to a setup file, but not programmed.
        editor.cmdOK->setEnabled(canProgram);
        editor.mnuDownload->setEnabled(canProgram);
        editor.exec();
    };
}
