#pragma once
// frmGetHistoryData: the modal "Get History Data" dialog that copies every
// record of the connected logger into gHistory, with the running record
// count, a progress bar, the failed exchanges and a Stop button.
//
// The caller sets RecordCount (the status record count), shows the dialog
// with exec() and, once it has closed, reads Tag(): a viewer opens for
// "Cancel" or "Okay" when gHistoryCount > 0 (ShowViewer()).
//
// Its texts come from the string table; a build with texts of its own (the
// flow build) derives from it and gives them through the virtual members
// below.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "logger/History.h"

class QLabel;
class QProgressBar;
class QPushButton;

class frmGetHistoryData : public QDialog {
    Q_OBJECT
public:
    explicit frmGetHistoryData(QWidget* parent = nullptr);

    // Records the logger reported; set before the dialog is shown.
    long RecordCount = 0;

    // "Starting", "Running", "Cancel" or "Okay".
    QString Tag() const { return QString::fromLatin1(DownloadTagText(download_.Tag())); }
    // The dialog's outcome: the download ended normally or was stopped, with
    // records received.
    bool ShowViewer() const;
    const HistoryDownload& Download() const { return download_; }

    QProgressBar* ProgressBar1;
    QLabel* lblGetHistoryData;
    QLabel* lblRetries;
    QPushButton* cmdOkay;
    QPushButton* cmdCancel;

    void cmdCancel_Click(); // Stop
    void cmdOkay_Click();

    // The paragraph that an end message adds for a cause, in the program's
    // language ("" for none).
    static std::string CauseText(DownloadCause cause);

signals:
    // The completion texts are shown; the dialog waits for Okay.
    void completed();

protected:
    void showEvent(QShowEvent* e) override;
    // The close box and Esc: Stop while the download runs, Okay after it
    // has completed. The dialog closes itself at the download's end.
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    // ---- Texts ----
    // The caption and the buttons' texts; the constructor applies the
    // string table's, a derived dialog's constructor its own.
    void ApplyLanguage();
    // "N records" while the download runs.
    virtual std::string CountText(long records) const;
    // "N retries": the failed exchanges so far.
    virtual std::string RetriesText(long failures) const;
    // The text once every record is in.
    virtual std::string CompleteText(long records) const;
    // The message of a download that ended otherwise than complete (stopped,
    // buffer full, error); received and total are the record counts.
    virtual void ShowEndMessage(DownloadEnd end, const std::string& received, const std::string& total);
    // What a Short or error end found beyond its records, as a paragraph to
    // add to its message ("" when nothing more is known).
    std::string CauseText() const;

private:
    void Form_Activate();
    void ShowCount();
    // The progress bar and the count of each page stored and not shown yet,
    // in turn.
    void ShowProgress();
    void ShowEnd(DownloadEnd end);

    HistoryDownload download_;
    // Pages stored and not shown yet: the record count and the progress
    // maximum after each.
    struct StoredPage {
        long records;
        long maximum;
    };
    std::vector<StoredPage> pagesDue_;
};
