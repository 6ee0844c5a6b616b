// The dialogs that this build does not hold yet: a call says that it is not available (the commands
// stay disabled, see DialogAvailable).
#include "simulator/Dialogs.h"

