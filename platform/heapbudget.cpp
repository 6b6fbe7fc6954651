#include "platform/heapbudget.h"
