#include "access/network/frmLog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include "access/network/BatchLog.h"
#include "access/network/LoggerCommands.h"
#include "logger/windows/ControlText.h"

namespace multi {

frmLog::frmLog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QString::fromLatin1(kLogCaption));
    auto* layout = new QVBoxLayout(this);
    txtLog = new QPlainTextEdit(this);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    layout->addWidget(txtLog, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cmdClose = new QPushButton(QString::fromLatin1(kLogCancelCaption), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    row->addWidget(cmdClose);
    layout->addLayout(row);
    connect(cmdClose, &QPushButton::clicked, this, &frmLog::cmdClose_Click);
    resize(420, 260);
    // Form_Load.
    loaded_ = true;
    gLogOpen = true;
    SetBatchLogSink([this](const std::string& text) { Append(text); });
    Reset();
}

frmLog::~frmLog() { Unload(); }

void frmLog::Unload() {
    if (!loaded_) return;
    loaded_ = false;
    gLogOpen = false;
    SetBatchLogSink({});
}

void frmLog::Reset() {
    text_.clear();
    txtLog->clear();
    cmdClose->setText(QString::fromLatin1(kLogCancelCaption));
    Cancel = false;
}

void frmLog::cmdClose_Click() {
    if (cmdClose->text() != QString::fromLatin1(kLogCancelCaption)) {
        // Hidden, not unloaded: the next run shows it again where it was.
        QWidget* frame = parentWidget() ? parentWidget() : this;
        frame->hide();
        return;
    }
    if (Cancel) return;
    Cancel = true;
    LogAppend(kLogCancelRequest);
}

void frmLog::Append(const std::string& text) {
    text_ += text;
    txtLog->setPlainText(WidgetText(text_));
    QTextCursor end = txtLog->textCursor();
    end.movePosition(QTextCursor::End);
    txtLog->setTextCursor(end);
    txtLog->verticalScrollBar()->setValue(txtLog->verticalScrollBar()->maximum());
}

void frmLog::closeEvent(QCloseEvent* e) {
    Unload();
    QWidget::closeEvent(e);
}

} // namespace multi
