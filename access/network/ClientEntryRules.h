#pragma once
// The rules of the address-book entry dialogs (the add wizard's two pages
// and the edit dialog) and of the main window's commands that change the
// book, without windows: what a box accepts when the focus leaves it, the
// key filter of the hexadecimal boxes, the automatic advance from box to
// box, what the commands read from the boxes, and the table changes of add,
// delete and drag and drop.
//
// The dialogs and the main window only copy texts in and out and show the
// messages these rules return.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "access/core/AddressBook.h"

namespace multi {

// A message box a rule asks for: text (CR LF line ends), style (buttons and
// icon), title.
struct RuleMessage {
    std::string text;
    long style = 0;
    std::string title;
};

// ---- Texts of the dialogs ----
inline constexpr const char* kMissingNameText = "You need to enter a name for this client radio.";
inline constexpr const char* kMissingNameTitle = "Missing Client Name";
inline constexpr const char* kNameNotUniqueText =
    "A Client Radio already is configured with the same name.\r\nYou need to enter a unique name.";
inline constexpr const char* kNameNotUniqueTitle = "Name not Unique";
// A name the book file cannot hold (it would end the name early on reading
// and turn its rest into channel, address or further entries).
inline constexpr const char* kBadNameText =
    "A client name cannot hold a double quote, a line break or a character\r\n"
    "that the address book file cannot store.";
inline constexpr const char* kBadNameTitle = "Bad Client Name";
inline constexpr const char* kHexKeyText = "Error: hex numbers can only have digits 0 to 9, or letters A to F";
inline constexpr const char* kBadChannelText = "Channel number is not a valid hex number between 00 and 37";
inline constexpr const char* kBadChannelTitle = "Bad Channel Number";
inline constexpr const char* kBadMacText = "MAC number is not a valid hex number between 00 and FF";
inline constexpr const char* kBadMacTitle = "Bad MAC Number";

// The longest name the name boxes take.
inline constexpr int kMaxClientNameLength = 32;


// ---- Field rules ----
struct FieldCheck {
    bool accepted = false;
    std::string text;                  // what the box holds afterwards
    std::vector<RuleMessage> messages; // shown in this order
};

// The add wizard's name (its box keeps the text as typed): not empty, one
// the book file can hold, and no entry of the book with the same name
// ignoring case (one message per such entry). Every failing step adds its
// message; the check goes on after a failure.
FieldCheck CheckNewClientName(const std::string& typed, const std::vector<ClientEntry>& book);
// The edit dialog's name: any name, the empty one included, that the book
// file can hold.
FieldCheck CheckEditedClientName(const std::string& typed);
// A channel box: one or two hexadecimal digits (blanks around ignored) of
// 00 to 37, written back as two upper-case digits.
FieldCheck CheckChannelText(const std::string& typed);
// A MAC box: one or two hexadecimal digits, written back as two.
FieldCheck CheckMacText(const std::string& typed);

// ---- The key filter of the channel and MAC boxes ----
struct KeyFilter {
    enum Action {
        Pass,    // the key goes in as typed (digits, A to F, control keys)
        Replace, // the key goes in as `key` (a to f become upper case)
        Drop,    // the key is dropped silently (space)
        Refuse,  // the key is dropped with kHexKeyText (OK, no icon, no title)
    };
    Action action = Pass;
    char32_t key = 0;
};
KeyFilter FilterHexKey(char32_t key);

// ---- Automatic advance ----
// The boxes: 0 none, 1 the channel, 2 to 7 MAC 0 to 5; 8 the Finish button.
inline constexpr int kNoBox = 0;
inline constexpr int kChannelBox = 1;
inline constexpr int kFirstMacBox = 2;
inline constexpr int kLastMacBox = 7;
inline constexpr int kFinishButton = 8;
inline constexpr int MacBox(int index) { return kFirstMacBox + index; }

// Whether a change of box's text is to run its check and advance: the
// dialog is visible, autoAdvance names this box and the text has two
// characters or more.
bool AutoAdvanceWanted(bool visible, int autoAdvance, int box, const std::string& text);
// Where the focus goes after box: the next box, after the last MAC box the
// Finish button.
int AutoAdvanceTarget(int box);

// ---- What the commands read from the boxes ----
// HexToValue with two digits, its result not looked at: a box that is no
// hexadecimal number gives what the valid digits before the first invalid
// character give.
uint8_t HexBoxByte(const std::string& text);

// ---- Add ----
inline constexpr const char* kNoBookText =
    "Before adding a new client, you need to open an existing address book file\r\n"
    "or create a new address book file. Use the \"File\" pulldown menu.";
inline constexpr const char* kNoBookTitle = "No Address Book Loaded";
inline constexpr const char* kSameRadioTitle = "Channel/MAC Not Unique";
inline constexpr const char* kBookUpdatedText = "The current address book has been updated.";
// "Error: the following client radio already has the same channel and MAC
// number:", an empty line, four blanks and the name.
std::string SameRadioText(const std::string& name);
// The first entry (from 1) with this channel and all six address bytes; 0
// for none.
int FindSameRadio(const std::vector<ClientEntry>& book, uint8_t channel, const std::array<uint8_t, 6>& mac);
// A new entry for the end of the book: no window, state 2.
ClientEntry NewEntry(const std::string& name, uint8_t channel, const std::array<uint8_t, 6>& mac);

// ---- Delete ----
inline constexpr const char* kDeleteOpenText = "This client entry cannot be deleted because its client window is open";
inline constexpr const char* kDeleteErrorTitle = "Delete Error";
inline constexpr const char* kConfirmDeleteTitle = "Confirm Delete";
// "Are you sure you want to delete client:", an empty line, five blanks and
// the name in double quotes, then "?".
std::string DeleteConfirmText(const std::string& name);
// Removes entry i (from 1) from gClients; the entries after it move up one
// and the window of each moved entry gets its new number. False when there
// is no entry i.
bool RemoveEntry(int i, const std::function<void(int windowIndex, int clientIndex)>& setClientIndex);

// ---- Drag and drop in the client list ----
// The item (from 1) under y: the last item whose top edge is at or above y;
// 1 when y is above the first item or the list is empty. tops: the items'
// top edges in list order.
int ListIndexAt(const std::vector<int>& tops, int y);
// The first item (from 1) whose text equals dropped exactly; 0 for none.
int DropSource(const std::vector<std::string>& texts, const std::string& dropped);
// The entry being sampled after entries source and target were exchanged.
int SampleClientAfterSwap(int sampleClient, int source, int target);

// ---- Book files ----
inline constexpr const char* kBookExtension = ".tvb";
inline constexpr const char* kBookFilter = "Address Book Files (*.tvb)";
inline constexpr const char* kLoadBookTitle = "Load Address Book";
inline constexpr const char* kNewBookTitle = "Create New Blank Address Book";
inline constexpr const char* kBookErrorTitle = "Address Book Error";
// The chosen path with ".tvb" added when its file name has no extension.
std::string WithBookExtension(const std::string& path);
// The message of a book file that could not be read or written.
std::string BookReadErrorText(const std::string& path, BookError e);
std::string BookWriteErrorText(const std::string& path, BookError e, const std::string& reason = {});
// The message of the book in use (at start-up, or after the connection
// setup named another) that could not be read: no book is loaded then, so
// that no change can be written over the file.
inline constexpr const char* kBookNotReadTitle = "Address Book Not Read";
std::string BookInUseNotReadText(const std::string& path, BookError e);

} // namespace multi
