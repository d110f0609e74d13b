// A message added to the enum without its text in the switch.
enum class Message { NoCommunication, UploadFailed, NewMessage };

const char* TextOf(Message m) {
    switch (m) {
    case Message::NoCommunication: return "Error: unable to establish communication with logger.";
    case Message::UploadFailed: return "Upload failed.";
    }
    return "Error: unable to establish communication with logger.";
}
