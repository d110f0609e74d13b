#pragma once
// Controls made at a place of a window design (the rectangle in pixels,
// usually PxRect of the design's twips), and the lists' entries. Every
// editing window and setup tab makes its fields here.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace windowparts {

// A label without a text, centred by default:
// MakeLabel(frame, "lblValue(0)", r, Qt::AlignRight).
QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& r, Qt::Alignment align = Qt::AlignCenter);

// A label with a fixed text (UTF-8) aligned as a label aligns it; without a
// name when name is empty: MakeTextLabel(tab, {}, "Units:", r).
QLabel* MakeTextLabel(QWidget* parent, const QString& name, const char* text, const QRect& r);

// A frame at a place of the design, in twips, with its caption:
// MakeFrame(window, "fraMeter(0)", 60, 1000, 1120, 4560, "1").
QGroupBox* MakeFrame(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     const QString& title = QString());

// The object name of one control of a control array: Indexed("txtTop", 3) is "txtTop(3)".
QString Indexed(const char* name, int i);

// A text box, with a tool tip (UTF-8) when tip is given:
// MakeText(frame, "txtName", r).
QLineEdit* MakeText(QWidget* parent, const QString& name, const QRect& r, const char* tip = nullptr);

// Whether a list takes typed text besides its entries.
enum class Typing { ListOnly, Allowed };

// A list. With Typing::Allowed the operator may type any text: nothing is
// added to the list and nothing completed while typing, and its edit box is
// named name + ".edit": MakeList(column, "cmbEU(0)", r, Typing::Allowed).
QComboBox* MakeList(QWidget* parent, const QString& name, const QRect& r, Typing typing = Typing::ListOnly,
                    const char* tip = nullptr);

// A check box with its caption (UTF-8) and tool tip when given:
// MakeCheck(frame, "chkWrap", r) or MakeCheck(frame, "chkX", r, "or Select Manual Entry:").
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QRect& r, const char* text = nullptr,
                     const char* tip = nullptr);

// An option button with its caption (UTF-8): MakeOption(tab, "optWeir", "Weir:", r).
QRadioButton* MakeOption(QWidget* parent, const QString& name, const char* text, const QRect& r);

// The list's entries anew (UTF-8), the first one selected (none when there
// are none): Fill(cmbBaud, {"Auto Baud Rate", "Fixed 9600"}).
void Fill(QComboBox* c, const std::vector<std::string>& texts);

// A list entry by index (a stored code): an index below 0 clears the
// selection (and the text of a list that takes typing); an index beyond the
// entries leaves the list as it is. Select(cmbWarmup, 30).
void Select(QComboBox* c, int index);

} // namespace windowparts
