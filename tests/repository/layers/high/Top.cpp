#include "Top.h"
#include "Inner.h"
