#include "logger_app/frmGetHistoryData.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"

namespace {
int ToInt(long v) { return static_cast<int>(std::clamp<long>(v, 0, INT_MAX)); }

// The record count changes with every page. Placed in the dialog's layout
// itself, each new text would have the whole layout worked out again, the
// text measured twice over, 45 times a second at 115200 baud. In a box of
// its own the label fills the box, and the layout asks the box, which
// answers for the label, only when something else changes it.
class LabelBox : public QWidget {
public:
    LabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
        label_->setParent(this);
        setSizePolicy(label_->sizePolicy());
    }
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { label_->setGeometry(rect()); }

private:
    QLabel* label_;
};
} // namespace

frmGetHistoryData::frmGetHistoryData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGetHistoryData"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    lblGetHistoryData = new QLabel(this);
    lblGetHistoryData->setObjectName(QStringLiteral("lblGetHistoryData"));
    lblRetries = new QLabel(this);
    lblRetries->setObjectName(QStringLiteral("lblRetries"));
    cmdOkay = new QPushButton(this);
    cmdOkay->setObjectName(QStringLiteral("cmdOkay"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOkay->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOkay);
    buttons->addWidget(cmdCancel);
    auto* labels = new QHBoxLayout;
    labels->addWidget(new LabelBox(lblGetHistoryData, this), 1);
    labels->addWidget(lblRetries);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(labels);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    // The window keeps the size it opens with: texts that grow while it is
    // shown do not resize it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(420, sizeHint().height());

    connect(cmdOkay, &QPushButton::clicked, this, [this] { cmdOkay_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Form_Load.
    ApplyLanguage();
    cmdOkay->setEnabled(false);
    cmdCancel->setEnabled(true);

    HistoryDownload::Hooks hooks;
    hooks.pageStored = [this] {
        // Each page shows, from the event queue, which runs once the next
        // request is on its way: the progress bar repaints at once when its
        // bar grows, and that should not hold up the next page.
        pagesDue_.push_back({gHistoryCount, download_.ProgressMax()});
        if (pagesDue_.size() == 1) QMetaObject::invokeMethod(this, [this] { ShowProgress(); }, Qt::QueuedConnection);
    };
    hooks.exchangeFailed = [this] {
        ShowProgress();
        lblRetries->setText(QString::fromStdString(RetriesText(download_.TotalFailures())));
    };
    hooks.completed = [this] {
        ShowProgress();
        cmdOkay->setEnabled(true);
        cmdOkay->setFocus();
        cmdCancel->setEnabled(false);
        lblGetHistoryData->setText(QString::fromStdString(CompleteText(gHistoryCount)));
        emit completed();
    };
    download_.SetHooks(std::move(hooks));
}

void frmGetHistoryData::ApplyLanguage() {
    setWindowTitle(QString::fromStdString(GetString(41)));
    cmdOkay->setText(QString::fromStdString(GetString(42)));
    cmdCancel->setText(QString::fromStdString(GetString(43)));
}

std::string frmGetHistoryData::CountText(long records) const { return std::to_string(records) + " " + GetString(25); }

std::string frmGetHistoryData::RetriesText(long failures) const {
    return std::to_string(failures) + " " + GetString(53);
}

std::string frmGetHistoryData::CompleteText(long records) const {
    return GetString(50) + std::to_string(records) + GetString(51);
}

bool frmGetHistoryData::ShowViewer() const {
    return (download_.Tag() == DownloadTag::Cancel || download_.Tag() == DownloadTag::Okay) && gHistoryCount > 0;
}

void frmGetHistoryData::cmdCancel_Click() { download_.Stop(); }

void frmGetHistoryData::cmdOkay_Click() { download_.Acknowledge(); }

void frmGetHistoryData::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The download runs once the dialog is on screen; a later activation
    // (after a message box) finds the tag no longer "Starting".
    if (download_.Tag() == DownloadTag::Starting) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmGetHistoryData::closeEvent(QCloseEvent* e) {
    e->ignore();
    download_.Close();
}

void frmGetHistoryData::reject() { download_.Close(); }

void frmGetHistoryData::ShowCount() {
    lblGetHistoryData->setText(QString::fromStdString(CountText(gHistoryCount)));
}

void frmGetHistoryData::ShowProgress() {
    const std::vector<StoredPage> due = std::move(pagesDue_);
    pagesDue_.clear();
    for (const StoredPage& page : due) {
        lblGetHistoryData->setText(QString::fromStdString(CountText(page.records)));
        ProgressBar1->setMaximum(ToInt(page.maximum));
        ProgressBar1->setValue(ToInt(page.records));
    }
}

void frmGetHistoryData::Form_Activate() {
    if (download_.Tag() != DownloadTag::Starting) return;
    download_.SetRecordCount(RecordCount);
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(ToInt(RecordCount));
    ProgressBar1->setValue(0);
    lblRetries->clear();
    lblGetHistoryData->setText(QString::fromStdString(CountText(0)));
    const DownloadEnd end = RunHistoryDownload(download_);
    ShowEnd(end);
    hide();
}

void frmGetHistoryData::ShowEnd(DownloadEnd end) {
    ShowProgress();
    if (end == DownloadEnd::BufferFull) ShowCount();
    ShowEndMessage(end, std::to_string(gHistoryCount), std::to_string(RecordCount));
}

std::string frmGetHistoryData::CauseText() const { return CauseText(download_.Cause()); }

std::string frmGetHistoryData::CauseText(DownloadCause cause) {
    using stringtable::DownloadText;
    switch (cause) {
    case DownloadCause::MoreThanTheLogger: return GetString(DownloadText::MoreThanTheLogger);
    case DownloadCause::Unverified: return GetString(DownloadText::Unverified);
    case DownloadCause::AnswerSentTwice: return GetString(DownloadText::AnswerSentTwice);
    case DownloadCause::AnswerLost: return GetString(DownloadText::AnswerLost);
    case DownloadCause::FewerThanTheLogger:
    case DownloadCause::None: break;
    }
    return {};
}

void frmGetHistoryData::ShowEndMessage(DownloadEnd end, const std::string& received, const std::string& total) {
    switch (end) {
    case DownloadEnd::Stopped:
        LocalMsgBox(GetString(47) + received + GetString(48) + total + GetString(49), msgbox::kCritical,
                    GetString(41));
        break;
    case DownloadEnd::BufferFull:
        LocalMsgBox(GetString(52), msgbox::kInformation, GetString(41));
        break;
    case DownloadEnd::Error:
    case DownloadEnd::Short: // the logger ended its history early: the records that came are shown
        LocalMsgBox(GetString(44) + received + GetString(45) + total + GetString(46) + CauseText(), msgbox::kCritical,
                    GetString(41));
        break;
    case DownloadEnd::Complete:
    case DownloadEnd::Aborted: // the program is closing: no message
    case DownloadEnd::None:
        break;
    }
}
