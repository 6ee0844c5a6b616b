#pragma once
// The host's side of the test's settle (see sim_test::Settle): the test sets the root window's
// _TALVER_E2E_SETTLE property after its keys, and the X server queues the change behind them, so once
// the program sees it, it has taken the keys in. `echo` gets the property's value after what the keys
// posted in turn has run too: the state the host writes then is the state after the keys.
#include <functional>

// Once the application stands.
void InstallSettleEcho(std::function<void(long)> echo);
