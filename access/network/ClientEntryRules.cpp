#include "access/network/ClientEntryRules.h"

#include <QString>
#include <algorithm>

#include "platform/TextHelpers.h"
#include "logger/RadioProtocol.h"
#include "platform/WholeFile.h"

namespace multi {

// ---- Field rules ----

namespace {

// Case is compared as the operator sees it, for every letter the book
// holds, not only A to Z.
QString Folded(const std::string& s) { return QString::fromStdString(s).toLower(); }

FieldCheck CheckHexByte(const std::string& typed, long highest, const char* text, const char* title) {
    FieldCheck c;
    std::string copy = typed;
    long value = 0;
    if (HexToValue(copy, 2, value) && value >= 0 && value <= highest) {
        c.accepted = true;
        c.text = ByteToHex(static_cast<uint8_t>(value));
        return c;
    }
    c.text = typed;
    c.messages.push_back({text, 48, title});
    return c;
}

} // namespace

FieldCheck CheckNewClientName(const std::string& typed, const std::vector<ClientEntry>& book) {
    FieldCheck c;
    c.accepted = true;
    c.text = typed;
    const std::string name(TrimBlanks(typed));
    if (name.empty()) {
        c.accepted = false;
        c.messages.push_back({kMissingNameText, 64, kMissingNameTitle});
    } else if (!WritableClientName(name)) {
        c.accepted = false;
        c.messages.push_back({kBadNameText, 64, kBadNameTitle});
    }
    if (book.empty()) return c;
    const QString folded = Folded(name);
    for (const ClientEntry& e : book) {
        if (Folded(e.Name) != folded) continue;
        c.accepted = false;
        c.messages.push_back({kNameNotUniqueText, 64, kNameNotUniqueTitle});
    }
    return c;
}

FieldCheck CheckEditedClientName(const std::string& typed) {
    FieldCheck c;
    c.text = typed;
    c.accepted = WritableClientName(TrimBlanks(typed));
    if (!c.accepted) c.messages.push_back({kBadNameText, 64, kBadNameTitle});
    return c;
}

FieldCheck CheckChannelText(const std::string& typed) {
    return CheckHexByte(typed, radio::kMaxDialogChannel, kBadChannelText, kBadChannelTitle);
}

FieldCheck CheckMacText(const std::string& typed) { return CheckHexByte(typed, 0xFF, kBadMacText, kBadMacTitle); }

// ---- Key filter ----

KeyFilter FilterHexKey(char32_t key) {
    if (key < 32) return {KeyFilter::Pass, key};
    if (key == U' ') return {KeyFilter::Drop, key};
    if (key >= U'a' && key <= U'f') return {KeyFilter::Replace, key - U'a' + U'A'};
    if ((key >= U'A' && key <= U'F') || (key >= U'0' && key <= U'9')) return {KeyFilter::Pass, key};
    return {KeyFilter::Refuse, key};
}

// ---- Automatic advance ----

bool AutoAdvanceWanted(bool visible, int autoAdvance, int box, const std::string& text) {
    return visible && box != kNoBox && autoAdvance == box && text.size() >= 2;
}

int AutoAdvanceTarget(int box) { return std::min(box + 1, kFinishButton); }

uint8_t HexBoxByte(const std::string& text) {
    std::string copy = text;
    long value = 0;
    HexToValue(copy, 2, value);
    return static_cast<uint8_t>(value & 0xFF);
}

// ---- Add ----

std::string SameRadioText(const std::string& name) {
    return "Error: the following client radio already has the same channel and MAC number:\r\n\r\n    " + name;
}

int FindSameRadio(const std::vector<ClientEntry>& book, uint8_t channel, const std::array<uint8_t, 6>& mac) {
    for (size_t i = 0; i < book.size(); ++i)
        if (book[i].Channel == channel && book[i].Mac == mac) return static_cast<int>(i) + 1;
    return 0;
}

ClientEntry NewEntry(const std::string& name, uint8_t channel, const std::array<uint8_t, 6>& mac) {
    ClientEntry e;
    e.Name = name;
    e.Channel = channel;
    e.Mac = mac;
    e.WindowIndex = -1;
    e.State = kEntryNoWindow;
    return e;
}

// ---- Delete ----

std::string DeleteConfirmText(const std::string& name) {
    return "Are you sure you want to delete client:\r\n\r\n     \"" + name + "\"?";
}

bool RemoveEntry(int i, const std::function<void(int windowIndex, int clientIndex)>& setClientIndex) {
    if (!ClientAt(i)) return false;
    gClients.erase(gClients.begin() + (i - 1));
    if (!setClientIndex) return true;
    for (int j = i; j <= ClientCount(); ++j) {
        const ClientEntry& e = *ClientAt(j);
        if (e.WindowIndex != -1) setClientIndex(e.WindowIndex, j);
    }
    return true;
}

// ---- Drag and drop ----

int ListIndexAt(const std::vector<int>& tops, int y) {
    int result = 1;
    for (size_t i = 0; i < tops.size(); ++i)
        if (tops[i] <= y) result = static_cast<int>(i) + 1;
    return result;
}

int DropSource(const std::vector<std::string>& texts, const std::string& dropped) {
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == dropped) return static_cast<int>(i) + 1;
    return 0;
}

int SampleClientAfterSwap(int sampleClient, int source, int target) {
    if (sampleClient == source) return target;
    if (sampleClient == target) return source;
    return sampleClient;
}

// ---- Book files ----

std::string WithBookExtension(const std::string& path) {
    if (path.empty()) return path;
    const size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string::npos ? std::string_view(path)
                                                             : std::string_view(path).substr(slash + 1);
    if (name.empty()) return path;
    // A dot at the start of the name is no extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot >= 1 && dot + 1 < name.size()) return path;
    if (name.back() == '.' && name.size() > 1) return path.substr(0, path.size() - 1) + kBookExtension;
    return path + kBookExtension;
}

std::string BookReadErrorText(const std::string& path, BookError e) {
    // Where the system refused the file, its words say why, as in the
    // settings boxes; a file that was read and found wanting, the book's.
    std::string why;
    if (e == BookError::Missing || e == BookError::NotRegular || e == BookError::Unreadable)
        why = platform::NotReadableReason(path);
    if (why.empty()) why = BookErrorText(e);
    return "Error: the address book cannot be read (" + why + "):\r\n" + path;
}

std::string BookInUseNotReadText(const std::string& path, BookError e) {
    return BookReadErrorText(path, e) + "\r\n\r\nNo address book is loaded; the file is left as it is.";
}

std::string BookWriteErrorText(const std::string& path, BookError e, const std::string& reason) {
    return "Error: the address book could not be saved (" + (reason.empty() ? std::string(BookErrorText(e)) : reason) +
           "); the file is as it was:\r\n" + path;
}

} // namespace multi
