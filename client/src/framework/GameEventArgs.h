#pragma once

namespace fw {

// Base of everything sent through the event bus. Each concrete class also declares
// `static constexpr int EventId`, the id handlers subscribe to.
// Id ranges: config 100-199, data table 200-299, localization 300-399, scene 400-499,
// web request 500-599, resource 600-699, UI 700-799, sound 800-899, the system's own 1000 and up.
class GameEventArgs
{
  public:
    virtual ~GameEventArgs() = default;
    virtual int Id() const = 0;
};

} // namespace fw
