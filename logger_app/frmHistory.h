#pragma once
// frmHistory: the modal "Historical Data Viewer". Lists the records of
// gHistory with their date and time and one column per enabled channel in
// engineering units; Pack leaves out repeated records, Save to File exports
// the list as comma-separated text, Options chooses the date/time columns
// of the export, OK closes the viewer. Plot shows the list as a chart
// (frmHistoryPlot).
//
// Its texts come from the string table; a build with texts of its own (the
// flow build) derives from it through the protected constructor and gives
// them through the virtual members below.
#include <QDialog>
#include <QString>
#include <functional>

#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/logic/HistoryListModel.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

class frmHistory : public QDialog {
    Q_OBJECT
public:
    // Form_Load: the texts, then the list filled from gHistory.
    explicit frmHistory(QWidget* parent = nullptr);
    ~frmHistory() override;

    // Clears and refills the columns and rows from gHistory; with pack,
    // records that repeat the one before are left out.
    void FillList(bool pack);

    // Asks where to save the export ("" = cancelled). The default shows the
    // save dialog; tests put their own answer here.
    std::function<QString()> ChooseExportFile;
    // The date and time written into the export's first line (default: now).
    std::function<ExportStamp()> ExportStampSource;
    // What the export's first line carries after the time (empty: nothing).
    std::function<std::string()> ExportLineOneSuffix;
    // The folder the export's file dialog opens in (the folder of the last
    // file chosen), and how a chosen file is remembered; the chart's Save
    // Picture opens in the same folder.
    std::function<std::string()> ExportFolder;
    std::function<void(const std::string& chosen)> RememberExportFile;

    void cmdPack_Click();
    void cmdSave_Click();
    void cmdOptions_Click();
    void cmdOK_Click();
    // Opens the chart of the list's rows, modally.
    void cmdPlot_Click();

    // The outcome of the last export (Ok also when the dialog was cancelled).
    CsvResult LastExportResult() const { return lastExport_; }
    bool LastExportCancelled() const { return lastExportCancelled_; }

    HistoryListModel* Model() { return model_; }

    QTreeView* lvwHistory;
    QGroupBox* fraLoggerName;
    QLabel* lblLoggerName;
    QGroupBox* Frame1;
    QLabel* lblNumRecords;
    QProgressBar* ProgressBar;
    QPushButton* cmdOK;
    QPushButton* cmdPack;
    QPushButton* cmdSave;
    QPushButton* cmdOptions; // none in a viewer made without it
    QPushButton* cmdPlot;

protected:
    // The window without its texts and without the Options button, its list
    // still empty: the derived viewer gives its texts, then fills the list
    // (Form_Load).
    struct WithoutOptions {};
    frmHistory(QWidget* parent, WithoutOptions);

    // ---- Texts and messages ----
    // The title and text of the progress window while the list is filled.
    virtual QString ProgressTitle() const;
    virtual QString ProgressText() const;
    // The question before Pack; true to pack.
    virtual bool ConfirmPack();
    // The save dialog's title, filter and proposed file.
    virtual void PrepareSaveDialog(QFileDialog& dialog);
    // Tells the operator that the export to path could not be written, and
    // why.
    virtual void ShowExportFailed(const QString& path, const std::string& reason);

private:
    void BuildWindow(bool withOptions);
    void ApplyLanguage();
    QString DefaultExportFile();

    HistoryListModel* model_;
    CsvResult lastExport_ = CsvResult::Ok;
    bool lastExportCancelled_ = false;
};
