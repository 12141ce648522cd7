#include "platform/core/run_state.h"

namespace quilbo {

RunState& Run() {
  static RunState state;
  return state;
}

}  // namespace quilbo
