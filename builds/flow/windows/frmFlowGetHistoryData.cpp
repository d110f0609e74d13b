#include "builds/flow/windows/frmFlowGetHistoryData.h"

#include <QPushButton>
#include <string>

#include "builds/flow/windows/FlowTexts.h"
#include "logger/MessageBoxRules.h"

namespace flow {

frmFlowGetHistoryData::frmFlowGetHistoryData(QWidget* parent) : frmGetHistoryData(parent) {
    setWindowTitle(QString::fromLatin1(messages::kDownloadTitle));
    cmdOkay->setText(QStringLiteral("Okay"));
    cmdCancel->setText(QStringLiteral("Stop"));
}

std::string frmFlowGetHistoryData::CountText(long records) const { return std::to_string(records) + " records"; }

std::string frmFlowGetHistoryData::RetriesText(long failures) const {
    // " retries" also for a single one.
    return std::to_string(failures) + " retries";
}

std::string frmFlowGetHistoryData::CompleteText(long records) const {
    return "Upload complete: " + std::to_string(records) + " records uploaded.";
}

void frmFlowGetHistoryData::ShowEndMessage(DownloadEnd end, const std::string& received, const std::string& total) {
    const std::string title = messages::kDownloadTitle;
    switch (end) {
    case DownloadEnd::Stopped:
        ShowFlowMessage("Retrieval cancelled by user. Received " + received + " records of " + total + " records.",
                        msgbox::kOkOnly | msgbox::kInformation, title);
        break;
    case DownloadEnd::BufferFull:
        ShowFlowMessage("History buffer full: upload terminated.", msgbox::kOkOnly | msgbox::kInformation, title);
        break;
    case DownloadEnd::Error:
    case DownloadEnd::Short: // the logger ended its history early: the records that came are shown
        ShowFlowMessage("Error during retrieval. Received " + received + " records of " + total + " records." +
                            CauseText(),
                        msgbox::kOkOnly | msgbox::kCritical, title);
        break;
    case DownloadEnd::Complete:
    case DownloadEnd::Aborted: // the program is closing: no message
    case DownloadEnd::None:
        break;
    }
}

} // namespace flow
