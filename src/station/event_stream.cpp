/*
 * Writes events as JSON, one object to a line, to standard output or to the end of a file. emit()
 * builds the whole line first and holds the lock only to write and flush it, so threads that share
 * a stream do not mix their lines.
 */
#include "station/event_stream.h"

#include <cerrno>
#include <cstring>

#include "core/fatal_error.h"
#include "provision/attempt_record.h"

namespace orvex::station {

std::unique_ptr<EventStream> EventStream::open(const std::string& destination) {
    // Standard output is not owned, so the destructor leaves it open.
    if (destination == "-") return std::unique_ptr<EventStream>(new EventStream(stdout, false));
    std::FILE* file = std::fopen(destination.c_str(), "a");
    if (file == nullptr) {
        throw FatalError("Cannot open the event stream '" + destination +
                         "': " + std::strerror(errno));
    }
    return std::unique_ptr<EventStream>(new EventStream(file, true));
}

EventStream::~EventStream() {
    if (owned_) std::fclose(file_);
}

void EventStream::emit(const std::string& event, const std::optional<std::string>& port,
                       const nlohmann::ordered_json& board, const nlohmann::ordered_json& details) {
    if (file_ == nullptr) return;
    nlohmann::ordered_json line{{"schema", EVENT_SCHEMA_VERSION},
                                {"time", provision::now_utc()},
                                {"event", event},
                                {"port", port ? nlohmann::ordered_json(*port) : nullptr},
                                {"board", board}};
    // A detail named like one of the fields above replaces its value.
    for (const auto& [name, value] : details.items()) line[name] = value;
    // Invalid UTF-8 in a text from outside (an error message quoting a file) is replaced, not
    // thrown: an event is never lost for it.
    const std::string text =
        line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    std::fwrite(text.data(), 1, text.size(), file_);
    // Flushed per event, so a reader following the stream need not wait for a full buffer.
    std::fflush(file_);
}

}  // namespace orvex::station
