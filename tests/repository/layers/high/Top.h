#pragma once
#include "Base.h"
#include "low/Base.h"
