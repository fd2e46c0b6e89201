// One notification of a download worker for the main thread: an event id and its arguments.
#pragma once

#include <cstdint>

#include "engine/value.h"

namespace content {

class ResQueueItem {
 public:
  ResQueueItem() = default;
  ResQueueItem(int32_t type, eng::ValueArray a) : eventType(type), args(std::move(a)) {}

  int32_t eventType = 0;
  eng::ValueArray args;
};

}  // namespace content
