#pragma once

// The ids of the system's own events on the bus (the framework's end below 1000), kept in one list
// so that no two events share one.
namespace SystemEventId {
inline constexpr int OrdersChanged = 1000;
inline constexpr int AccountChanged = 1001;
inline constexpr int LiveChanged = 1002;
} // namespace SystemEventId
