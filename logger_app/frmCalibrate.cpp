#include "logger_app/frmCalibrate.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <exception>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/Localize.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/MainState.h"
#include "platform/Ticks.h"

using calibrate::Button;
using calibrate::EntryCheck;
using calibrate::Refusal;

namespace {

// String-table texts keep CR LF; the widget shows "\n".
QString Shown(const std::string& s) { return WidgetText(s); }

std::function<void(frmCalibrate&)>& PageHook() {
    static std::function<void(frmCalibrate&)> hook;
    return hook;
}

} // namespace

void SetCalibrationPageHook(std::function<void(frmCalibrate&)> hook) { PageHook() = std::move(hook); }

// ---- The page ----

frmCalibrate::frmCalibrate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalibrate"));
    setModal(true);
    lblCalibrate = new QLabel(this);
    lblCalibrate->setObjectName(QStringLiteral("lblCalibrate"));
    lblCalibrate->setWordWrap(true);
    txtCalibrate = new QLineEdit(this);
    txtCalibrate->setObjectName(QStringLiteral("txtCalibrate"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdBack = new QPushButton(this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdNext = new QPushButton(this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // A click on a button leaves the focus in the field: Next commits the
    // field itself, Back and Cancel drop it. Tab still reaches the buttons
    // and runs the field's rule on the way.
    for (QPushButton* b : {cmdBack, cmdNext, cmdCancel}) {
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
    }
    cmdNext->setDefault(true);

    // Fixed places, as the page was drawn (pixels).
    lblCalibrate->setGeometry(12, 12, 396, 40);
    txtCalibrate->setGeometry(12, 58, 160, 24);
    lblStatus->setGeometry(12, 88, 396, 20);
    cmdBack->setGeometry(120, 128, 90, 28);
    cmdNext->setGeometry(214, 128, 90, 28);
    cmdCancel->setGeometry(318, 128, 90, 28);
    setFixedSize(420, 168);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 250 ms: two and a half ticks, so a shortened tick shortens it too.
    Timer1->setInterval(std::max<int>(1, static_cast<int>(platform::TickLength().count() * 5 / 2)));
    connect(Timer1, &QTimer::timeout, this, &frmCalibrate::Timer1_Timer);
    connect(cmdNext, &QPushButton::clicked, this, &frmCalibrate::cmdNext_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmCalibrate::cmdBack_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCalibrate::cmdCancel_Click);
    connect(txtCalibrate, &QLineEdit::textEdited, this, [this](const QString& t) { wizard_.SetField(S(t)); });
    txtCalibrate->installEventFilter(this);

    ApplyLanguage();
    // Every caption keeps room in the font and language in use.
    fittext::KeepTextsWhole(this);
}

frmCalibrate::~frmCalibrate() = default;

void frmCalibrate::ApplyLanguage() {
    setWindowTitle(Shown(GetString(81)));
    cmdBack->setText(Shown(GetString(141)));
    cmdNext->setText(Shown(GetString(142)));
    cmdCancel->setText(Shown(GetString(2)));
}

void frmCalibrate::ApplyStyle(const CalibrationPageStyle& style) {
    style_ = style;
    if (style.fixedCaptions) {
        cmdBack->setText(style.back);
        cmdNext->setText(style.next);
        cmdCancel->setText(style.cancel);
    }
    if (style.helpButton && !cmdHelp) {
        cmdHelp = new QPushButton(QStringLiteral("Help"), this);
        cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
        cmdHelp->setFocusPolicy(Qt::TabFocus);
        cmdHelp->setAutoDefault(false);
        cmdHelp->setGeometry(16, 128, 90, 28);
    }
}

QString frmCalibrate::Result() const { return QString::fromLatin1(calibrate::ButtonText(wizard_.Result())); }

int frmCalibrate::TState() { return calibrate::Wizard::TState(); }

bool frmCalibrate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtCalibrate && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason ||
            reason == Qt::ShortcutFocusReason) {
            // The rule runs once the focus change has finished.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (stepOpen_) txtCalibrate_Validate();
                },
                Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmCalibrate::txtCalibrate_Validate() {
    if (inRule_ || !stepOpen_) return true;
    inRule_ = true;
    bool accepted = false;
    Trapped(
        [&] {
            wizard_.SetField(S(txtCalibrate->text()));
            const EntryCheck c = wizard_.ValidateField();
            if (c.Accepted()) {
                txtCalibrate->setText(Q(c.text));
                accepted = true;
                return;
            }
            Refuse(c.refusal);
        },
        [&] { txtCalibrate->setFocus(); });
    inRule_ = false;
    return accepted;
}

void frmCalibrate::Refuse(Refusal r) {
    const std::string prompt =
        r == Refusal::EqualRawPoints ? GetString(stringtable::CalibrateText::EqualRawPoints)
                                      : GetString(calibrate::RefusalTextId(r));
    if (style_.messageBox) style_.messageBox(prompt, 48, GetString(156));
    else LocalMsgBox(prompt, 48, GetString(156));
    txtCalibrate->setFocus();
}

void frmCalibrate::cmdNext_Click() {
    if (inRule_ || !stepOpen_) return;
    inRule_ = true;
    bool accepted = false;
    Trapped(
        [&] {
            wizard_.SetField(S(txtCalibrate->text()));
            const EntryCheck c = wizard_.CheckNext();
            // An accepted entry shows its normal form, also when Finish is
            // refused for equal raw counts.
            if (c.Accepted() || c.refusal == Refusal::EqualRawPoints) txtCalibrate->setText(Q(wizard_.Field()));
            if (c.Accepted()) {
                accepted = true;
                return;
            }
            Refuse(c.refusal);
        },
        [&] { txtCalibrate->setFocus(); });
    inRule_ = false;
    if (accepted) CloseStep(Button::Next);
}

void frmCalibrate::cmdBack_Click() {
    if (inRule_ || !stepOpen_) return;
    CloseStep(Button::Back);
}

void frmCalibrate::cmdCancel_Click() {
    if (!stepOpen_) return;
    CloseStep(Button::Cancel);
}

void frmCalibrate::CloseStep(Button button) {
    Timer1->stop();
    stepOpen_ = false;
    wizard_.Close(button);
    hide();
    done(0);
}

void frmCalibrate::reject() { cmdCancel_Click(); }

void frmCalibrate::closeEvent(QCloseEvent* e) {
    // The close box ends the run as Cancel does.
    if (stepOpen_) cmdCancel_Click();
    e->accept();
}

void frmCalibrate::Timer1_Timer() {
    if (!gConnected) return;
    Trapped(
        [&] {
            if (wizard_.Tick(linkExchange_, gConnected) && stepOpen_) txtCalibrate->setText(Q(wizard_.Field()));
        },
        [] {});
    ShowStatus();
}

void frmCalibrate::ShowStatus() {
    QString text;
    switch (wizard_.Status()) {
    case calibrate::ReadingStatus::Reading: break;
    case calibrate::ReadingStatus::NoSample: text = Shown(GetString(153)); break;
    case calibrate::ReadingStatus::NoAnswer: text = Shown(GetString(170)); break;
    }
    if (lblStatus->text() != text) lblStatus->setText(text);
}

void frmCalibrate::ShowStep() {
    const calibrate::PageView p = wizard_.Page();
    lblCalibrate->setText(Shown(GetString(p.promptId)));
    txtCalibrate->setText(Q(wizard_.Field()));
    cmdBack->setEnabled(p.backEnabled);
    if (!style_.fixedCaptions) cmdNext->setText(Shown(GetString(p.nextCaptionId)));
    else if (const QString& next = style_.nextOnStep[static_cast<size_t>(p.mode) - 1]; !next.isEmpty())
        cmdNext->setText(next);
    lblStatus->clear();
    stepOpen_ = true;
    if (p.timerOn) Timer1->start();
    txtCalibrate->setFocus();
    txtCalibrate->selectAll();
    QPointer<frmCalibrate> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, mode = static_cast<int>(p.mode)] {
            if (self && self->stepOpen_) emit self->stepShown(mode);
        },
        Qt::QueuedConnection);
    exec();
    if (!self) return;
    // However the step ended, its reading stops.
    Timer1->stop();
    if (stepOpen_) { // closed by other means than the buttons: as Cancel
        stepOpen_ = false;
        wizard_.Close(Button::Cancel);
    }
}

// ---- The driver ----

std::optional<calibrate::CalibrationTexts> RunCalibrationWizard(QWidget* parent, const CalibrationRequest& request) {
    return RunCalibrationWizard(parent, request, CalibrationPageStyle{});
}

std::optional<calibrate::CalibrationTexts> RunCalibrationWizard(QWidget* parent, const CalibrationRequest& request,
                                                                const CalibrationPageStyle& style) {
    if (gBusy || gSampleContinuously || !gConnected) return std::nullopt;
    if (request.channel < 0 || request.channel > 7) return std::nullopt;
    gBusy = true;
    struct BusyRelease {
        ~BusyRelease() { gBusy = false; }
    } busyRelease;

    QPointer<frmCalibrate> page = new frmCalibrate(parent);
    page->wizard_.Begin(request.channel, request.highEU, request.lowEU, request.units);
    page->ApplyStyle(style);
    page->setWindowTitle(Q(page->wizard_.Caption()));
    if (PageHook()) PageHook()(*page);
    std::optional<calibrate::CalibrationTexts> outcome;
    Trapped(
        [&] {
            while (page && page->wizard_.Running()) page->ShowStep();
            if (page) outcome = page->wizard_.Outcome();
        },
        [] {});
    delete page.data();
    return outcome;
}
