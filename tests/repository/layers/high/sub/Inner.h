#pragma once
#include "Top.h"
#include "low/Base.h"
