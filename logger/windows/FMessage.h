#pragma once
// FMessage: the program's message window, created anew for each message.
// CMessage fills it from a message-box style; it lays itself out for the
// text (the twips rules of msgbox::LayOut) and shows itself modally.
#include <QDialog>
#include <string>
#include <vector>

#include "logger/MessageBoxRules.h"

class QLabel;
class QPushButton;
class QWidget;

class FMessage : public QDialog {
    Q_OBJECT
public:
    explicit FMessage(QWidget* parent = nullptr);

    // 16, 32, 48 or 64 shows that icon; any other value hides the icon.
    void MessageIcon(long value);
    // The caption; the application's name when empty.
    void MessageTitle(const std::string& title);
    // The captions: buttons 0 up to the last caption are shown.
    void ButtonText(const std::vector<std::string>& captions);
    // Per button: true = a click closes the window, false = a click raises
    // ButtonClicked and leaves it open.
    void ButtonsUnload(const std::vector<bool>& closes);
    void TopMost(bool on);
    // The button Enter presses; one beyond the buttons shown means the first.
    void ButtonDefault(long index);
    void RightAligned(bool on);
    // The button that Esc and the close box press; -1 refuses both.
    void EscapeButton(int index);
    // The topic that F1 asks for.
    void HelpContext(long context) { helpContext_ = context; }

    // The index of the last clicked button (0 at creation).
    long SelectedButton() const { return selected_; }

    // Lays the window out for the text and shows it modally; returns when it
    // has been closed.
    void ShowMessage(const std::string& message);
    // The layout step of ShowMessage alone (for tests and ShowMessage).
    void Prepare(const std::string& message);
    const msgbox::Layout& LastLayout() const { return layout_; }
    double TwipsPerPixel() const;

    QLabel* MessageLabel() const { return label_; }
    QLabel* IconLabel() const { return icon_; }
    QPushButton* Button(int index) const;

signals:
    // A button whose close flag is false was clicked.
    void ButtonClicked(int index);
    // F1 was pressed in the window.
    void HelpRequested(long context);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Clicked(int index);
    // Twips in pixels at the screen's DPI (TwipsPerPixel), as the box's
    // layout takes the system's frame widths in the screen's pixels.
    int ScreenPx(int twips) const;

    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    QWidget* strip_ = nullptr;
    QPushButton* buttons_[4] = {};
    std::vector<std::string> captions_;
    std::vector<bool> closes_;
    long iconValue_ = 0;
    long selected_ = 0;
    int escape_ = -1;
    int default_ = 0;
    long helpContext_ = 0;
    msgbox::Layout layout_;
};
