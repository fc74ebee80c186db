#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The station's event stream (docs/events.md): JSON Lines, one object per event, for a line's
// manufacturing system to follow. Every port's worker writes to one stream, so a line is written
// whole under a lock and flushed at once: a reader never sees half an event.
namespace orvex::station {

inline constexpr int EVENT_SCHEMA_VERSION = 1;

class EventStream {
  public:
    // "-" is standard output; any other name a file, appended to (a job run again adds its
    // events after the last one's). Throws FatalError when the file cannot be opened.
    static std::unique_ptr<EventStream> open(const std::string& destination);
    // A stream that writes nothing, for a job without --events.
    EventStream() = default;
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // One event: "schema", "time" (UTC, milliseconds), "event", "port" and "board" (null for
    // the job's own events and before a board is identified), then the event's own members.
    void emit(const std::string& event, const std::optional<std::string>& port,
              const nlohmann::ordered_json& board,
              const nlohmann::ordered_json& details = nlohmann::ordered_json::object());

  private:
    explicit EventStream(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

}  // namespace orvex::station
