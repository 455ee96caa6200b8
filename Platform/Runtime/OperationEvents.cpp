#include "OperationEvents.h"
