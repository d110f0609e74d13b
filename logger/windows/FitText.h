#pragma once
// Room for every text of a window placed by hand (in twips, with no layout):
// the place and size a window's design gives a control are the least it
// gets. A label, button, check box, option button, group title, tab strip
// or list whose text (for a list, its longest entry) needs more in the font
// and language in use grows to fit it, a push button, check box or option
// button to what its style asks for round the text, a tab strip to the
// height its style asks for its captions, and whatever stands to the right of it (or, for a
// label that wraps, below it) moves over by as much, with what lines up with it next to it (a label
// and the box under it), so the design's order and alignment stay; controls
// that share an edge only by chance, across rows apart, stay where they are.
// A row of columns at even steps keeps its even steps. Frames and the window
// grow to hold what they hold; what the design keeps out of sight beyond
// their right or bottom edge stays beyond it. Nothing ever shrinks. Where
// a label and a control meet, the control lies on top.
//
// KeepTextsWhole fits a window now and again whenever a text in it changes
// (the change posts a layout request to the control's holder, which runs
// the fit from the event queue).
#include <string>
#include <vector>

class QLineEdit;
class QSize;
class QWidget;

namespace fittext {

// The property of a list that takes typed text which names, as a string
// list, the texts its entries leave in it once chosen (where a rule
// rewrites an entry); without it every entry stays as it is.
inline constexpr const char* kListKeeps = "fittext-keeps";

// The property that marks a widget of a class of its own (a setup page)
// as holding controls its design places, like a plain widget or a frame.
// Such a page fills its place: it grows only where its controls need more
// than it has.
inline constexpr const char* kHolder = "fittext-holder";

// The property that marks a control whose size the window sets as it is
// resized (a list that reaches down to the window's foot): the fit leaves
// its size alone and its holder does not grow to hold it, so that the
// window, grown, does not grow the control and so itself once more.
inline constexpr const char* kFollowsWindow = "fittext-follows-window";

// The property of a page of a tab strip (hidden while another tab shows):
// its controls are fitted while it is hidden too, and it takes its place in
// its holder's size, so the window keeps one size whichever tab shows. The
// pages of one place, equally wide by design, stay equally wide.
inline constexpr const char* kPage = "fittext-page";

// The property of an entry box which names, as a string list, the widest
// texts it may show (the values a logger may hold): the box is at least as
// wide as the widest of them needs.
inline constexpr const char* kBoxShows = "fittext-box-shows";

// The size a label, button, box, group title or tab strip needs for its
// text in its font: its own size grown where the text needs more.
QSize NeededSize(QWidget* control);

// Names the widest texts an entry box may show (kBoxShows).
void BoxShows(QLineEdit* box, const std::vector<std::string>& texts);

// Fits the controls under root once.
void FitTexts(QWidget* root);

// Fits root now and whenever a text under it changes.
void KeepTextsWhole(QWidget* root);

} // namespace fittext
