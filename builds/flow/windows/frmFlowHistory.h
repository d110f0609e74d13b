#pragma once
// The flow build's "Historical Data Viewer": the logger application's
// viewer (the records of gHistory with their date and time and the enabled
// channels in engineering units, here with the flow and, for Manning's
// pipe, the velocity of each record) with fixed English texts and no
// Options button. Pack leaves out repeated records, Save to File exports
// the list with the flow parameters in its first line, OK closes the viewer.
#include <QString>

#include "logger_app/frmHistory.h"

namespace flow {

class frmFlowHistory : public frmHistory {
    Q_OBJECT
public:
    // Form_Load: the list filled from gHistory.
    explicit frmFlowHistory(QWidget* parent = nullptr);

    // The default export file name for now: 2026-12-10-0905.csv.
    static QString MakeHistoryFileName();

protected:
    QString ProgressTitle() const override;
    QString ProgressText() const override;
    bool ConfirmPack() override;
    // "Save As", the CSV filter, and the default file name proposed.
    void PrepareSaveDialog(QFileDialog& dialog) override;
    void ShowExportFailed(const QString& path, const std::string& reason) override;
};

} // namespace flow
