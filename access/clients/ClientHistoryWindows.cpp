#include "access/clients/ClientHistoryWindows.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "access/clients/ClientHistory.h"
#include "access/clients/ClientMessages.h"
#include "access/core/ClientWindows.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/frmHistory.h"
#include "platform/UserFolders.h"

namespace multi {

namespace {

ExportDialogHook& DialogHook() {
    static ExportDialogHook hook;
    return hook;
}

// The folder of the last export of this run, where the export's and the
// chart picture's file dialogs open; it then follows the chosen file.
std::string ExportFolder() {
    if (gLastExportFolder.empty()) gLastExportFolder = platform::DialogFolder(platform::FileKind::HistoryExport);
    return gLastExportFolder;
}

void RememberExportFile(const std::string& chosen) {
    if (!chosen.empty()) gLastExportFolder = ExportFolderAfter(chosen, gLastExportFolder);
}

// The export's file dialog in the folder of the last export.
QString ChooseExportFile(QWidget* parent) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = Q(MakeHistoryFileName(LoggerName, now.date().year(), now.date().month(), now.date().day(),
                                               now.time().hour(), now.time().minute()));
    const QString folder = Q(ExportFolder());
    QString chosen;
    if (DialogHook()) {
        chosen = DialogHook()(folder, name);
    } else {
        QFileDialog dialog(parent, QStringLiteral("Save As"), folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilter(QStringLiteral("Comma Separated Value Files (*.csv)"));
        dialog.selectFile(name);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    RememberExportFile(chosen.toStdString());
    return chosen;
}

// The flow parameters after the time of the export's first line, each a
// field of its own (quoted when a device name holds a comma).
std::string FlowParameterTail() {
    std::string tail;
    for (const std::string& field : HistoryFlowFields()) tail += "," + CsvField(field);
    return tail;
}

} // namespace

void SetExportDialogHook(ExportDialogHook hook) { DialogHook() = std::move(hook); }

bool RunHistoryDownload(QWidget* owner, long recordCount) {
    flow::frmFlowGetHistoryData download(owner);
    download.RecordCount = recordCount;
    download.cmdOkay->setEnabled(false);
    download.cmdCancel->setEnabled(true);
    download.lblGetHistoryData->clear();
    download.exec();
    return download.ShowViewer();
}

std::unique_ptr<frmHistory> OpenHistoryViewer(QWidget* owner, int formIndex) {
    // The units check, once, before the list is built.
    if (const auto warning = CheckHistoryLevelUnits())
        ClientMessage(warning->text, msgbox::kOkOnly | msgbox::kInformation, warning->title);
    // Flow and velocity come from the logger's own window; a window that
    // has gone meanwhile gives none.
    SetHistoryFlowSource([formIndex](double level) {
        ClientWindow* w = ClientWindowAt(formIndex);
        if (!w) return flow::FlowResult{0, 0, false};
        flow::FlowResult r;
        r.flow = w->CalculateFlow(level, r.velocity);
        return r;
    });
    auto viewer = std::make_unique<frmHistory>(owner);
    QObject::connect(viewer.get(), &QObject::destroyed, [] { SetHistoryFlowSource({}); });
    // The program's fixed English captions.
    viewer->setWindowTitle(QStringLiteral("Historical Data Viewer"));
    viewer->cmdOK->setText(QStringLiteral("OK"));
    viewer->cmdOptions->setText(QStringLiteral("&Options"));
    viewer->cmdPack->setText(QStringLiteral("&Pack"));
    viewer->cmdSave->setText(QStringLiteral("&Save to File"));
    viewer->fraLoggerName->setTitle(QStringLiteral("Logger Name"));
    viewer->Frame1->setTitle(QStringLiteral("Records Retrieved"));
    frmHistory* v = viewer.get();
    viewer->ChooseExportFile = [v] { return ChooseExportFile(v); };
    viewer->ExportFolder = [] { return ExportFolder(); };
    viewer->RememberExportFile = [](const std::string& chosen) { RememberExportFile(chosen); };
    viewer->ExportLineOneSuffix = [] { return FlowParameterTail(); };
    return viewer;
}

void ShowHistoryViewer(QWidget* owner, int formIndex) {
    std::unique_ptr<frmHistory> viewer = OpenHistoryViewer(owner, formIndex);
    viewer->exec();
}

} // namespace multi
