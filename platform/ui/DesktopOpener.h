#pragma once
// The desktop opener's outcome brought to the user-interface thread.
#include "platform/base/Process.h"

namespace platform {

// Wraps `done` so that it runs on the user-interface thread, whenever the opener ends (never at once,
// not even for a start that failed). Call it on that thread, once the application exists; an outcome
// that comes after the application is gone is dropped.
OpenDone OnUiThread(OpenDone done);

} // namespace platform
