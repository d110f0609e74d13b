#include "builds/flow/windows/frmFlowHistory.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QPushButton>

#include "builds/flow/windows/FlowTexts.h"
#include "logger/MessageBoxRules.h"
#include "platform/SafeFile.h"

namespace flow {

frmFlowHistory::frmFlowHistory(QWidget* parent) : frmHistory(parent, WithoutOptions{}) {
    setWindowTitle(QStringLiteral("Historical Data Viewer"));
    fraLoggerName->setTitle(QStringLiteral("Logger Name"));
    Frame1->setTitle(QStringLiteral("Records Retrieved"));
    cmdOK->setText(QStringLiteral("OK"));
    cmdSave->setText(QStringLiteral("&Save to File"));
    cmdPack->setText(QStringLiteral("&Pack"));
    // The design's tab order: OK, Save to File, Pack.
    setTabOrder(cmdOK, cmdSave);
    setTabOrder(cmdSave, cmdPack);
    ExportLineOneSuffix = [] { return ExportFlowParameters(); };

    // Form_Load.
    FillList(false);
}

QString frmFlowHistory::ProgressTitle() const { return QStringLiteral("Formatting Data"); }

QString frmFlowHistory::ProgressText() const { return QStringLiteral("Please wait while data is being formatted"); }

bool frmFlowHistory::ConfirmPack() { return ShowFlowMessage(messages::kPackHistory) == msgbox::kYes; }

QString frmFlowHistory::MakeHistoryFileName() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::fromStdString(HistoryFileName(d.year(), d.month(), d.day(), t.hour(), t.minute()));
}

void frmFlowHistory::PrepareSaveDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Save As"));
    dialog.setNameFilter(QStringLiteral("Comma Separated Value Files (*.csv)"));
    dialog.selectFile(MakeHistoryFileName());
}

void frmFlowHistory::ShowExportFailed(const QString& path, const std::string& reason) {
    const FlowMessage& m = messages::kExportFailed;
    ShowFlowMessage(platform::NotWrittenText(m.text, path.toStdString(), reason), m.style, m.title);
}

} // namespace flow
